# Calls inside a shared library bind to the library's own functions when it is linked, so loading it
# resolves far fewer symbols (most of a C++ library's relocations are its vtables' entries). Data
# (class ids, singletons, function-local statics of shared headers) stays bound by symbol, so each
# lives once in the process. The relative relocations (the vtables' entries, bound at link time) are
# kept packed, so loading reads a few pages of them instead of hundreds.
#
# The version script keeps the library's run-time type information out of its dynamic symbols (the
# type names always, type infos and vtables where nothing outside uses them by name): other
# libraries keep their own copies, which the C++ run time compares by name, so dynamic_cast and
# exceptions still work across library lines.
#
# The undefined-behaviour sanitizer's checks of dynamic types name the type info of every class
# whose members are called from another library, so in that build only the type names stay local.
function(kuvo_bind_calls_locally target version_script)
  if(KUVO_SANITIZE AND NOT KUVO_SANITIZE STREQUAL "thread")
    set(version_script "${PROJECT_SOURCE_DIR}/cmake/local-type-names.map")
  endif()
  target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions -Wl,-z,pack-relative-relocs
                     -Wl,--version-script=${version_script})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${version_script})
endfunction()
