# cmake -DJS=yardloop.js -DDATA=yardloop.data -P WebStableUuid.cmake: Emscripten's file packager gives
# the preloaded data a random package_uuid (the key of a browser-side cache that this page does not
# use); it becomes one made from the data's own SHA-256, so that the same files give the same page.
file(READ "${JS}" _js)
file(SHA256 "${DATA}" _sha)
string(REGEX REPLACE "^(........)(....)(....)(....)(............).*$" "\\1-\\2-\\3-\\4-\\5" _uuid "${_sha}")
string(REGEX REPLACE "\"package_uuid\":\"[0-9a-f-]+\"" "\"package_uuid\":\"${_uuid}\"" _stable "${_js}")
if(_stable STREQUAL _js AND NOT _js MATCHES "\"package_uuid\":\"${_uuid}\"")
  message(FATAL_ERROR "${JS} holds no package_uuid")
endif()
if(NOT _stable STREQUAL _js)
  file(WRITE "${JS}" "${_stable}")
endif()
