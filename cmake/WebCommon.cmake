# What every Emscripten build of the project shares: GLM and fast_float from Debian's packages without
# /usr/include on the path, C++ exceptions, memory that grows, and Debian's acorn for the optimizer.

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

# Exceptions are on, so that running out of memory is the reader's own failed load and not an abort;
# memory grows as a large model needs it. Linked into every target through yl_warnings.
add_library(yl_web INTERFACE)
target_compile_options(yl_web INTERFACE -fexceptions)
target_link_options(yl_web INTERFACE -fexceptions -sALLOW_MEMORY_GROWTH=1)

# The optimizer that runs at the link step is a node script that needs acorn: Debian's node finds
# Debian's copy by itself, another node on the PATH only through NODE_PATH.
if(EXISTS /usr/share/nodejs/acorn)
  set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND}" -E env NODE_PATH=/usr/share/nodejs)
endif()
