# The web build with Emscripten: the libraries its sysroot brings, the flags, and the program as a page
# with its shaders and models preloaded.

# GLFW 3, the GLEW stub and WebGL come with Emscripten's sysroot; their link flags go on the program.
foreach(_builtin glfw GLEW::GLEW OpenGL::GL)
  add_library(${_builtin} INTERFACE IMPORTED)
endforeach()

# GLM and fast_float are header-only: Debian's copies reach the build through links in a folder of
# the build's own, since /usr/include on the path would shadow the sysroot's C headers.
set(_headers "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${_headers}")
foreach(_dir glm fast_float)
  if(NOT EXISTS "/usr/include/${_dir}")
    message(FATAL_ERROR "No /usr/include/${_dir}: run scripts/deps web")
  endif()
  file(CREATE_LINK "/usr/include/${_dir}" "${_headers}/${_dir}" SYMBOLIC)
endforeach()
add_library(glm::glm INTERFACE IMPORTED)
add_library(FastFloat::fast_float INTERFACE IMPORTED)
set_target_properties(glm::glm FastFloat::fast_float PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_headers}")

# yardloop_web_page(TARGET): TARGET as TARGET.html with its .js, .wasm and the .data of the files it
# reads. The run-time files are preloaded at the root of the page's file system: from the working
# folder "/", "../default.vert" is "/default.vert", as on the desktop one level below the sources.
function(yardloop_web_page target)
  # C++ exceptions on everywhere, so that running out of memory is the reader's own failed load.
  target_compile_options(yl_options INTERFACE -fexceptions)
  target_link_options(yl_options INTERFACE -fexceptions)
  set(_shell "${PROJECT_SOURCE_DIR}/web/shell.html")
  file(GLOB _models CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/models/*.obj")
  set_target_properties(${target} PROPERTIES
    SUFFIX ".html"
    LINK_DEPENDS "${_shell};${PROJECT_SOURCE_DIR}/default.vert;${PROJECT_SOURCE_DIR}/default.frag;${_models}"
    # Emscripten's optimizer needs Debian's acorn, which a node other than Debian's does not find.
    CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")
  target_link_options(${target} PRIVATE
    # GLFW 3 on a WebGL 2 context: without both bounds the first window gets WebGL 1.
    -sUSE_GLFW=3 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    # A large model grows the memory instead of aborting the page; exit() ends the run with its status.
    -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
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
