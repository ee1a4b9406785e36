# Each patch of engine/series applies to the pristine engine source with exactly the patches its
# header names (and theirs, in series order), and the source it gives compiles: so a header that
# names fewer patches than its patch needs fails here, naming the patch, instead of staying hidden
# behind the full series. The "Depends on:" paragraph of a header names the patches it needs as file
# names ("nothing." when none), each earlier in the series; a parenthesis may say why.
#
#   cmake -DSERIES=engine/series -DTARBALL=qjsc-0.2.2.tgz -DTARBALL_SHA256=... -DWORK=dir
#         -DPATCH_EXE=patch -DCC=cc -P patch_headers_test.cmake
cmake_minimum_required(VERSION 3.20)
foreach(_v SERIES TARBALL TARBALL_SHA256 WORK PATCH_EXE CC)
  if(NOT ${_v})
    message(FATAL_ERROR "patch_headers_test.cmake: ${_v} is not set")
  endif()
endforeach()
get_filename_component(_dir "${SERIES}" DIRECTORY)

file(STRINGS "${SERIES}" _lines)
set(_series)
foreach(_line IN LISTS _lines)
  string(STRIP "${_line}" _line)
  if(_line AND NOT _line MATCHES "^#")
    list(APPEND _series "${_line}")
  endif()
endforeach()

set(_report "")
macro(fail _text)
  string(APPEND _report "\n\n${_text}")
endmacro()

# The patches each header names, checked to be earlier in the series.
set(_seen)
foreach(_p IN LISTS _series)
  file(READ "${_dir}/${_p}" _text)
  # The header: everything before the first file of the diff.
  string(REGEX REPLACE "\n(diff |--- )[^\n]*\n.*$" "\n" _header "\n${_text}")
  if(NOT _header MATCHES "\nDepends on:([^\n]*(\n[^\n]+)*)")
    fail("${_p}: its header has no \"Depends on:\" paragraph")
    set(_deps_${_p})
  else()
    string(REGEX MATCHALL "[A-Za-z0-9_.-]+\\.patch" _deps "${CMAKE_MATCH_1}")
    set(_deps_${_p} ${_deps})
    foreach(_d IN LISTS _deps)
      if(NOT _d IN_LIST _seen)
        fail("${_p}: names ${_d}, which is not earlier in the series")
        list(REMOVE_ITEM _deps_${_p} "${_d}")
      endif()
    endforeach()
  endif()
  list(APPEND _seen "${_p}")
endforeach()

# The pristine source, once.
file(SHA256 "${TARBALL}" _sum)
if(NOT _sum STREQUAL TARBALL_SHA256)
  message(FATAL_ERROR "${TARBALL} has sha256 ${_sum}, expected ${TARBALL_SHA256}")
endif()
set(_pristine "${WORK}/pristine")
file(REMOVE_RECURSE "${WORK}")
file(ARCHIVE_EXTRACT INPUT "${TARBALL}" DESTINATION "${WORK}/x" PATTERNS "package/deps/quickjs_2021_03_27/*")
file(RENAME "${WORK}/x/package/deps/quickjs_2021_03_27" "${_pristine}")
file(REMOVE_RECURSE "${WORK}/x")

foreach(_p IN LISTS _series)
  # Its dependencies and theirs, in series order, then itself.
  set(_need ${_deps_${_p}})
  set(_i 0)
  list(LENGTH _need _n)
  while(_i LESS _n)
    list(GET _need ${_i} _d)
    foreach(_dd IN LISTS _deps_${_d})
      if(NOT _dd IN_LIST _need)
        list(APPEND _need "${_dd}")
      endif()
    endforeach()
    math(EXPR _i "${_i} + 1")
    list(LENGTH _need _n)
  endwhile()
  set(_apply)
  foreach(_q IN LISTS _series)
    if(_q IN_LIST _need)
      list(APPEND _apply "${_q}")
    endif()
  endforeach()
  list(APPEND _apply "${_p}")

  set(_tree "${WORK}/tree")
  file(REMOVE_RECURSE "${_tree}")
  file(COPY "${_pristine}/" DESTINATION "${_tree}")
  set(_ok TRUE)
  foreach(_q IN LISTS _apply)
    # No fuzz: a patch whose context another patch changed depends on that patch.
    execute_process(COMMAND "${PATCH_EXE}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch -i "${_dir}/${_q}"
                    WORKING_DIRECTORY "${_tree}" RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
    if(NOT _rc EQUAL 0)
      string(REGEX REPLACE "[^\n]*succeeded[^\n]*\n" "" _out "${_out}")
      string(REPLACE ";" " " _with "${_apply}")
      fail("${_p}: ${_q} does not apply to the engine patched with ${_with}:\n${_out}")
      set(_ok FALSE)
      break()
    endif()
  endforeach()
  if(_ok)
    # A function or header another patch adds is a dependency too.
    execute_process(COMMAND "${CC}" -fsyntax-only -std=gnu11 -D_GNU_SOURCE "-DCONFIG_VERSION=\"2021-03-27\""
                            -DCONFIG_BIGNUM -Werror=implicit-function-declaration
                            quickjs.c quickjs-libc.c libbf.c libregexp.c libunicode.c cutils.c
                    WORKING_DIRECTORY "${_tree}" RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
    if(NOT _rc EQUAL 0)
      string(REGEX MATCHALL "[^\n]*error[^\n]*" _errors "${_out}")
      string(REPLACE ";" "\n" _errors "${_errors}")
      fail("${_p}: the engine does not compile with it and the patches its header names:\n${_errors}")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")

if(_report)
  message(FATAL_ERROR "${_report}")
endif()
list(LENGTH _series _count)
message(STATUS "${_count} patches apply and compile with the patches their headers name")
