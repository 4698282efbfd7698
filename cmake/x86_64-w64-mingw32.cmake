# Cross-build for 64-bit Windows with Debian's mingw-w64 toolchain (POSIX threads), static runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Libraries and headers come from mingw's own folder and from the static GLFW, GLEW and header
# copies that scripts/ci/deps-windows builds in build-windows-deps/prefix; never from /usr/include.
get_filename_component(_yardloop_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(YARDLOOP_WINDOWS_PREFIX "${_yardloop_root}/build-windows-deps/prefix")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${YARDLOOP_WINDOWS_PREFIX}")
set(CMAKE_PREFIX_PATH "${YARDLOOP_WINDOWS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and winpthreads go into every executable, so that it needs only the DLLs
# that come with Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest (and tests that start a built program) run the executables through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
