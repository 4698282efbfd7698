# cmake -DJS=yardloop.js -DDATA=yardloop.data -P WebStableUuid.cmake: Emscripten 3.1.6's file packager
# gives the preloaded data a random package_uuid (the key of a browser-side cache that this page does not
# use); it becomes one made from the data's own SHA-256, so that the same files give the same page.
# Later file packagers write the key only for that cache, from the data's hash: a page that never
# names package_uuid is stable as it is.
file(READ "${JS}" _js)
if(NOT _js MATCHES "package_uuid")
  return()
endif()
file(SHA256 "${DATA}" _sha)
string(REGEX REPLACE "^(........)(....)(....)(....)(............).*$" "\\1-\\2-\\3-\\4-\\5" _uuid "${_sha}")
string(REGEX REPLACE "\"package_uuid\":\"[0-9a-f-]+\"" "\"package_uuid\":\"${_uuid}\"" _stable "${_js}")
if(_stable STREQUAL _js AND NOT _js MATCHES "\"package_uuid\":\"${_uuid}\"")
  message(FATAL_ERROR "${JS} names package_uuid but holds no \"package_uuid\":\"...\" value to replace")
endif()
if(NOT _stable STREQUAL _js)
  file(WRITE "${JS}" "${_stable}")
endif()
