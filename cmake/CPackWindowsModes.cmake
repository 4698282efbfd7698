# Run by cpack on the staged tree of the Windows zip and installer: the zip keeps each entry's mode, so
# they are fixed, whatever the umask of the build.
include("${CMAKE_CURRENT_LIST_DIR}/FixedModes.cmake")
yardloop_fixed_modes("${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
