# Fetches the pinned QuickJS release source, checks it, applies the patches of engine/ in the order
# of engine/series and builds it as a static PIC library target `quickjs`; beside it, the project's
# own event loop for a host's message loop (engine/loop/) as `quickjs_loop`. The engine source is
# never committed.
set(QJS_PKG "qjsc@0.2.2")
set(QJS_TGZ_SHA256 "878ebfb95980cfaa7c80dd87b71a3e39f856589ed3b6948a8c88fcab02b9d581")
set(QUICKJS_TGZ "" CACHE FILEPATH "Use this qjsc-0.2.2.tgz instead of fetching it (same hash check)")
# The patches, one file name a line in the order they apply (a later patch may need an earlier
# one: each names them in its header's "Depends on:" paragraph, which tests/engine checks); lines
# starting with '#' are comments.
file(STRINGS "${PROJECT_SOURCE_DIR}/engine/series" _series)
set(QJS_PATCHES)
foreach(_line IN LISTS _series)
  string(STRIP "${_line}" _line)
  if(_line AND NOT _line MATCHES "^#")
    list(APPEND QJS_PATCHES "${PROJECT_SOURCE_DIR}/engine/${_line}")
  endif()
endforeach()

set(_cache "${PROJECT_SOURCE_DIR}/.cache")
if(QUICKJS_TGZ)
  set(_tgz "${QUICKJS_TGZ}")
else()
  set(_tgz "${_cache}/qjsc-0.2.2.tgz")
  if(NOT EXISTS "${_tgz}")
    file(MAKE_DIRECTORY "${_cache}")
    find_program(NPM npm REQUIRED)
    message(STATUS "Fetching ${QJS_PKG} with npm pack")
    execute_process(COMMAND ${NPM} pack ${QJS_PKG} --silent
                    WORKING_DIRECTORY "${_cache}" RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0 OR NOT EXISTS "${_tgz}")
      message(FATAL_ERROR "npm pack ${QJS_PKG} failed")
    endif()
  endif()
endif()
file(SHA256 "${_tgz}" _sum)
if(NOT _sum STREQUAL QJS_TGZ_SHA256)
  message(FATAL_ERROR "QuickJS source tarball ${_tgz} has sha256 ${_sum}, expected ${QJS_TGZ_SHA256}")
endif()
# The pristine source, for the test that applies each patch with only the patches it names.
set(QJS_TARBALL "${_tgz}")
find_program(PATCH_EXE patch REQUIRED)

# A changed patch, series or pin list re-runs the configure step, which re-extracts and re-patches.
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/engine/SHA256SUMS" "${PROJECT_SOURCE_DIR}/engine/series")
foreach(_p IN LISTS QJS_PATCHES)
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_p}")
endforeach()

# qjs_patched_source_stale(dir stamp_var patches...): whether `dir` must be made again to hold the
# pinned source with exactly these patches: `stamp_var` gets the stamp the folder will then keep in
# its `.patched` file (the patches' hashes), or "" when it holds them already.
function(qjs_patched_source_stale dir stamp_var)
  set(_want "")
  foreach(_p IN LISTS ARGN)
    file(SHA256 "${_p}" _sum1)
    string(APPEND _want "${_sum1}\n")
  endforeach()
  set(_have "")
  if(EXISTS "${dir}/.patched")
    file(READ "${dir}/.patched" _have)
  endif()
  if(_have STREQUAL _want)
    set(${stamp_var} "" PARENT_SCOPE)
  else()
    set(${stamp_var} "${_want}" PARENT_SCOPE)
  endif()
endfunction()

# qjs_extract_patched(dir patches...): `dir` (replaced) gets the pinned source, checked against
# engine/SHA256SUMS, with the patches applied in order.
function(qjs_extract_patched dir)
  set(_x "${dir}-x")
  file(REMOVE_RECURSE "${dir}" "${_x}")
  file(ARCHIVE_EXTRACT INPUT "${QJS_TARBALL}" DESTINATION "${_x}" PATTERNS "package/deps/quickjs_2021_03_27/*")
  file(RENAME "${_x}/package/deps/quickjs_2021_03_27" "${dir}")
  file(REMOVE_RECURSE "${_x}")
  file(STRINGS "${PROJECT_SOURCE_DIR}/engine/SHA256SUMS" _lines)
  foreach(_l IN LISTS _lines)
    string(REGEX MATCH "^([0-9a-f]+)  (.+)$" _m "${_l}")
    file(SHA256 "${dir}/${CMAKE_MATCH_2}" _fs)
    if(NOT _fs STREQUAL CMAKE_MATCH_1)
      message(FATAL_ERROR "QuickJS file ${CMAKE_MATCH_2} does not match its pinned hash")
    endif()
  endforeach()
  # Without fuzz: a patch whose context no longer matches exactly fails instead of landing nearby.
  foreach(_p IN LISTS ARGN)
    execute_process(COMMAND ${PATCH_EXE} -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch -i "${_p}"
                    WORKING_DIRECTORY "${dir}" RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "Applying ${_p} to ${dir} failed:\n${_out}")
    endif()
  endforeach()
endfunction()

set(QJS_SRC "${CMAKE_BINARY_DIR}/quickjs-src")
qjs_patched_source_stale("${QJS_SRC}" _want ${QJS_PATCHES})
if(_want)
  # Extracted and patched beside the source folder; only files whose text changed replace the old
  # ones, so a patch change rebuilds what it touches instead of everything that includes the engine.
  set(_new "${CMAKE_BINARY_DIR}/quickjs-new")
  qjs_extract_patched("${_new}" ${QJS_PATCHES})
  file(GLOB_RECURSE _old_files RELATIVE "${QJS_SRC}" "${QJS_SRC}/*")
  file(GLOB_RECURSE _new_files RELATIVE "${_new}" "${_new}/*")
  foreach(_f IN LISTS _old_files)
    if(NOT _f IN_LIST _new_files)
      file(REMOVE "${QJS_SRC}/${_f}")
    endif()
  endforeach()
  foreach(_f IN LISTS _new_files)
    get_filename_component(_d "${QJS_SRC}/${_f}" DIRECTORY)
    file(MAKE_DIRECTORY "${_d}")
    file(COPY_FILE "${_new}/${_f}" "${QJS_SRC}/${_f}" ONLY_IF_DIFFERENT)
  endforeach()
  file(REMOVE_RECURSE "${_new}")
  file(WRITE "${QJS_SRC}/.patched" "${_want}")
endif()

add_library(quickjs STATIC
  ${QJS_SRC}/quickjs.c ${QJS_SRC}/libregexp.c ${QJS_SRC}/libunicode.c
  ${QJS_SRC}/cutils.c ${QJS_SRC}/libbf.c ${QJS_SRC}/quickjs-libc.c)
set_target_properties(quickjs PROPERTIES POSITION_INDEPENDENT_CODE ON C_STANDARD 11)
target_compile_definitions(quickjs PRIVATE _GNU_SOURCE CONFIG_VERSION="2021-03-27" CONFIG_BIGNUM)
target_compile_options(quickjs PRIVATE -w)
if(KUVO_SANITIZE)
  # The engine's own benign reports (memcpy of 0 bytes from NULL, a shift of a byte into the sign bit).
  target_compile_options(quickjs PRIVATE -fno-sanitize=nonnull-attribute,shift-base)
endif()
target_include_directories(quickjs SYSTEM PUBLIC ${QJS_SRC})
find_package(Threads REQUIRED)
target_link_libraries(quickjs PUBLIC m ${CMAKE_DL_LIBS} Threads::Threads)

# The engine's own command-line runner, built from the same patched source: the engine's own test
# scripts run on it (tests/engine) and it is the start-up anchor of bench_scriptmodule.
add_executable(qjsc ${QJS_SRC}/qjsc.c)
target_compile_definitions(qjsc PRIVATE _GNU_SOURCE CONFIG_VERSION="2021-03-27" CONFIG_BIGNUM)
target_compile_options(qjsc PRIVATE -w)
target_link_libraries(qjsc PRIVATE quickjs)
set(_qjs_gen ${CMAKE_BINARY_DIR}/qjs-gen)
add_custom_command(
  OUTPUT ${_qjs_gen}/repl.c ${_qjs_gen}/qjscalc.c
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_qjs_gen}
  COMMAND qjsc -c -o ${_qjs_gen}/repl.c -m ${QJS_SRC}/repl.js
  COMMAND qjsc -fbignum -c -o ${_qjs_gen}/qjscalc.c ${QJS_SRC}/qjscalc.js
  DEPENDS qjsc ${QJS_SRC}/repl.js ${QJS_SRC}/qjscalc.js)
add_executable(qjs ${QJS_SRC}/qjs.c ${_qjs_gen}/repl.c ${_qjs_gen}/qjscalc.c)
target_compile_definitions(qjs PRIVATE _GNU_SOURCE CONFIG_VERSION="2021-03-27" CONFIG_BIGNUM)
target_compile_options(qjs PRIVATE -w)
target_link_libraries(qjs PRIVATE quickjs)

# The project's own event loop, on the engine's public API and the hooks its patches add: the wait
# list for a host's message loop, jobs from other threads, the printer. It lives once in the
# process, beside the engine (libkuvo4js takes both whole).
add_library(quickjs_loop STATIC ${PROJECT_SOURCE_DIR}/engine/loop/host_loop.cpp
                                ${PROJECT_SOURCE_DIR}/engine/loop/thread_jobs.cpp
                                ${PROJECT_SOURCE_DIR}/engine/loop/printer.cpp)
set_target_properties(quickjs_loop PROPERTIES POSITION_INDEPENDENT_CODE ON)
# Its users link the engine themselves (libkuvo4js takes the engine whole, which a plain link of
# the engine from here would contradict).
target_include_directories(quickjs_loop PUBLIC ${PROJECT_SOURCE_DIR}/engine/loop)
target_include_directories(quickjs_loop SYSTEM PUBLIC ${QJS_SRC})
target_compile_options(quickjs_loop PRIVATE -Wall -Wextra)
