# The libraries of the Windows cross build: static GLFW and GLEW, GLM and fast_float headers, all from
# build-windows-deps/prefix (scripts/ci/deps-windows), and Windows' own opengl32.
if(NOT YARDLOOP_WINDOWS_PREFIX OR NOT EXISTS "${YARDLOOP_WINDOWS_PREFIX}/.complete")
  message(FATAL_ERROR "No Windows libraries in '${YARDLOOP_WINDOWS_PREFIX}': run scripts/ci/deps-windows "
                      "and configure with -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake")
endif()

find_package(glfw3 3.3 REQUIRED CONFIG)

add_library(GLEW::GLEW STATIC IMPORTED)
set_target_properties(GLEW::GLEW PROPERTIES
  IMPORTED_LOCATION "${YARDLOOP_WINDOWS_PREFIX}/lib/libglew32.a"
  INTERFACE_INCLUDE_DIRECTORIES "${YARDLOOP_WINDOWS_PREFIX}/include"
  INTERFACE_COMPILE_DEFINITIONS GLEW_STATIC
  INTERFACE_LINK_LIBRARIES opengl32)

add_library(OpenGL::GL INTERFACE IMPORTED)
set_target_properties(OpenGL::GL PROPERTIES INTERFACE_LINK_LIBRARIES opengl32)

foreach(_headers glm::glm FastFloat::fast_float)
  add_library(${_headers} INTERFACE IMPORTED)
  set_target_properties(${_headers} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${YARDLOOP_WINDOWS_PREFIX}/include")
endforeach()

# GoogleTest for the test configuration, built from Debian's source with the cross compiler.
set(YARDLOOP_GOOGLETEST_SOURCE "${YARDLOOP_WINDOWS_PREFIX}/../googletest")
