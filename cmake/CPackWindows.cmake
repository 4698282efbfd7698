# Read by cpack for each generator: the zip holds the whole tree below one folder, yardloop/.
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGING_INSTALL_PREFIX "/yardloop")
endif()
