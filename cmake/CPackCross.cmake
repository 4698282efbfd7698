# Read by cpack for a cross build: the package gets the target's Debian architecture, and dpkg-shlibdeps
# works as that architecture's (its objdump, its library folders).
if(CPACK_YARDLOOP_TARGET_TRIPLET)
  execute_process(COMMAND dpkg-architecture -t "${CPACK_YARDLOOP_TARGET_TRIPLET}" -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE _deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0 OR NOT _deb_arch)
    message(FATAL_ERROR "dpkg-architecture knows no Debian architecture for ${CPACK_YARDLOOP_TARGET_TRIPLET}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${_deb_arch}")
  set(ENV{DEB_HOST_ARCH} "${_deb_arch}")
endif()
