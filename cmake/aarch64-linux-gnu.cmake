# Cross-build for 64-bit ARM Linux with Debian's aarch64 toolchain and multiarch :arm64 libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The arm64 libraries and their CMake package files live in /usr/lib/aarch64-linux-gnu;
# headers such as GLFW, GLEW and GLM are shared with the native build in /usr/include.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# ctest (and tests that start the program) run the arm64 binaries through qemu user mode,
# by way of a wrapper that sets up the sanitizers and llvmpipe for emulation. The loader and
# libraries resolve from the multiarch folders, so qemu needs no -L prefix.
get_filename_component(_yardloop_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${_yardloop_root}/scripts/ci/qemu-arm64)
