# The web build with Emscripten: the libraries its sysroot brings, the flags every web build shares
# (the program's page and the reader's tests under node), and the program as a page with its shaders
# and models preloaded.

# GLFW 3, the GLEW stub and WebGL come with Emscripten's sysroot; their link flags go on the program.
foreach(_builtin glfw GLEW::GLEW OpenGL::GL)
  add_library(${_builtin} INTERFACE IMPORTED)
endforeach()

# /usr/include would put the build machine's C headers in front of the sysroot's: the two header
# libraries are reached through links to their own folders in a folder of this build.
set(_web_headers "${CMAKE_BINARY_DIR}/web-headers")
foreach(_lib glm:glm/glm.hpp:libglm-dev fast_float:fast_float/fast_float.h:libfast-float-dev)
  string(REPLACE ":" ";" _lib "${_lib}")
  list(GET _lib 0 _folder)
  list(GET _lib 1 _header)
  list(GET _lib 2 _package)
  if(NOT EXISTS "/usr/include/${_header}")
    message(FATAL_ERROR "No /usr/include/${_header} for the web build: install ${_package} (scripts/deps web)")
  endif()
  file(MAKE_DIRECTORY "${_web_headers}")
  file(CREATE_LINK "/usr/include/${_folder}" "${_web_headers}/${_folder}" SYMBOLIC)
endforeach()
foreach(_target glm::glm FastFloat::fast_float)
  add_library(${_target} INTERFACE IMPORTED)
  set_target_properties(${_target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_web_headers}")
endforeach()

# Exceptions are on, so that running out of memory is the reader's own failed load and not an abort:
# WebAssembly's own (-fwasm-exceptions), smaller and faster than those emulated in JavaScript. Memory
# grows as a large model needs it. The code is optimised for size, across files at the link (-flto),
# with emmalloc, smaller than the default allocator. Linked into every target through yl_warnings, so
# that the reader's tests under node run the code as the page does.
add_library(yl_web INTERFACE)
target_compile_options(yl_web INTERFACE -fwasm-exceptions -Oz -flto)
target_link_options(yl_web INTERFACE -fwasm-exceptions -Oz -flto -sMALLOC=emmalloc -sALLOW_MEMORY_GROWTH=1)

# The optimizer that runs at the link step is a node script that needs acorn: Debian's node finds
# Debian's copy by itself, another node on the PATH only through NODE_PATH.
if(EXISTS /usr/share/nodejs/acorn)
  set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND}" -E env NODE_PATH=/usr/share/nodejs)
endif()

# yardloop_web_page(TARGET): TARGET as TARGET.html with its .js, .wasm and the .data of the files it
# reads. The run-time files are preloaded at the root of the page's file system: from the working
# folder "/", "../default.vert" is "/default.vert", as on the desktop one level below the sources.
function(yardloop_web_page target)
  set(_shell "${PROJECT_SOURCE_DIR}/web/shell.html")
  file(GLOB _models CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/models/*.obj")
  set_target_properties(${target} PROPERTIES
    SUFFIX ".html"
    LINK_DEPENDS "${_shell};${PROJECT_SOURCE_DIR}/default.vert;${PROJECT_SOURCE_DIR}/default.frag;${_models}")
  target_link_options(${target} PRIVATE
    # GLFW 3 on a WebGL 2 context: without both bounds the first window gets WebGL 1.
    -sUSE_GLFW=3 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    # exit() ends the run with its status (memory growth and exceptions come with yl_web).
    -sEXIT_RUNTIME=1
    # A page only: none of the code that would run it under node or in a worker.
    -sENVIRONMENT=web
    # Emscripten 3.1.6's HTML minifier crashes; the page is small as it is.
    -sMINIFY_HTML=0
    "--shell-file=${_shell}"
    "--preload-file=${PROJECT_SOURCE_DIR}/default.vert@/default.vert"
    "--preload-file=${PROJECT_SOURCE_DIR}/default.frag@/default.frag")
  # The models one by one in the order of their names, not in the order the folder lists them.
  foreach(_model ${_models})
    get_filename_component(_name "${_model}" NAME)
    target_link_options(${target} PRIVATE "--preload-file=${_model}@/models/${_name}")
  endforeach()
  # The data's random key made from its bytes (WebStableUuid.cmake).
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DJS=$<TARGET_FILE_DIR:${target}>/${target}.js
            -DDATA=$<TARGET_FILE_DIR:${target}>/${target}.data -P ${PROJECT_SOURCE_DIR}/cmake/WebStableUuid.cmake
    VERBATIM)
endfunction()
