# Node.js's `ws` package, the independent WebSocket implementation that bench_ws measures against and
# the WebSocket module's real-peer tests talk to. Fetched once with npm into the source tree's cache
# (like the engine), pinned by version and hash, and unpacked into the build. Sets WS_NODE_PACKAGE
# (the package folder, which holds package.json only when the package could be had) and NODE_PROGRAM
# ("" without node). Included by each directory that uses them: the variables are the directory's.
set(WS_NPM_PKG "ws@8.18.3")
set(WS_NPM_SHA256 "424be604c8e7926fc29a1f067bf2dac256af3bcea62fe30395018bbaf8a9be2a")
set(_ws_tgz "${PROJECT_SOURCE_DIR}/.cache/ws-8.18.3.tgz")
set(WS_NODE_PACKAGE "${CMAKE_BINARY_DIR}/node/ws")
find_program(NPM npm)
find_program(NODE_PROGRAM node)
if(NOT NODE_PROGRAM)
  set(NODE_PROGRAM "")
endif()
if(NOT EXISTS "${_ws_tgz}" AND NPM)
  file(MAKE_DIRECTORY "${PROJECT_SOURCE_DIR}/.cache")
  execute_process(COMMAND ${NPM} pack ${WS_NPM_PKG} --silent WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}/.cache"
                  RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET TIMEOUT 120)
endif()
if(EXISTS "${_ws_tgz}" AND NOT EXISTS "${WS_NODE_PACKAGE}/package.json")
  file(SHA256 "${_ws_tgz}" _sum)
  if(_sum STREQUAL WS_NPM_SHA256)
    file(ARCHIVE_EXTRACT INPUT "${_ws_tgz}" DESTINATION "${CMAKE_BINARY_DIR}/node/x")
    file(RENAME "${CMAKE_BINARY_DIR}/node/x/package" "${WS_NODE_PACKAGE}")
    file(REMOVE_RECURSE "${CMAKE_BINARY_DIR}/node/x")
  else()
    message(WARNING "${_ws_tgz} has sha256 ${_sum}, expected ${WS_NPM_SHA256}: Node.js's ws is left out")
  endif()
endif()
