# Calls inside a shared library bind to the library's own functions when it is linked, so loading it
# resolves far fewer symbols (most of a C++ library's relocations are its vtables' entries). Data
# (class ids, singletons, function-local statics of shared headers) stays bound by symbol, so each
# lives once in the process.
function(kuvo_bind_calls_locally target)
  target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions)
endfunction()
