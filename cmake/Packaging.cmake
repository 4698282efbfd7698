# Install tree and Debian package: the program one folder below its shaders and models, a launcher on the PATH.
include(GNUInstallDirs)

# The program reads ../default.vert, ../default.frag and ../models/*.obj from its working directory,
# so it is installed as one tree: <pkgdir>/bin/yardloop beside <pkgdir>/default.* and <pkgdir>/models.
set(YARDLOOP_INSTALL_PKGDIR "lib/yardloop" CACHE STRING "Folder of the program, its shaders and models, below the prefix")
set(_pkgdir "${YARDLOOP_INSTALL_PKGDIR}")
set(_packaging "${PROJECT_SOURCE_DIR}/packaging")

install(TARGETS yardloop RUNTIME DESTINATION "${_pkgdir}/bin")
install(FILES default.vert default.frag DESTINATION "${_pkgdir}")
install(FILES models/unitcube.obj models/cylinder.obj models/cone.obj models/torus.obj
        DESTINATION "${_pkgdir}/models")

# The launcher finds the program relative to itself; both folders sit below the same prefix.
file(RELATIVE_PATH YARDLOOP_LAUNCHER_TO_PROGRAM "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${_pkgdir}/bin")
configure_file("${_packaging}/launcher.sh.in" "${PROJECT_BINARY_DIR}/packaging/yardloop" @ONLY)
install(PROGRAMS "${PROJECT_BINARY_DIR}/packaging/yardloop" DESTINATION "${CMAKE_INSTALL_BINDIR}")

# Menu entry.
install(FILES "${_packaging}/yardloop.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")

# The latest changelog entry names the project's version.
file(STRINGS "${_packaging}/changelog" _latest LIMIT_COUNT 1)
if(NOT _latest MATCHES "^yardloop \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with \"${_latest}\", not version ${PROJECT_VERSION}")
endif()

# Manual page and changelog, compressed the way Debian ships them (no name or time stamp in the header).
set(_man "${PROJECT_BINARY_DIR}/packaging/yardloop.1.gz")
set(_changelog "${PROJECT_BINARY_DIR}/packaging/changelog.gz")
add_custom_command(OUTPUT "${_man}" COMMAND gzip -9nc "${_packaging}/yardloop.1" > "${_man}"
                   DEPENDS "${_packaging}/yardloop.1" VERBATIM)
add_custom_command(OUTPUT "${_changelog}" COMMAND gzip -9nc "${_packaging}/changelog" > "${_changelog}"
                   DEPENDS "${_packaging}/changelog" VERBATIM)
add_custom_target(yardloop_docs ALL DEPENDS "${_man}" "${_changelog}")
install(FILES "${_man}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${_changelog}" "${_packaging}/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# Installed folders are world-readable, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The Debian package of the whole tree.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME yardloop)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Yardloop maintainers <maintainers@users.noreply.c-seed-3ac50017.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "toy railway in a 3D window")
set(CPACK_PACKAGE_DESCRIPTION_FILE "${_packaging}/description")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)

# Depends is read off the binary by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# A cross build is packaged for its own architecture; dpkg-shlibdeps then reads the foreign ELF
# with that architecture's objdump and looks its libraries up in that architecture's folders.
if(CMAKE_CROSSCOMPILING)
  execute_process(COMMAND dpkg-architecture -t "${CMAKE_LIBRARY_ARCHITECTURE}" -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE _deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                  RESULT_VARIABLE _deb_arch_status)
  if(NOT _deb_arch_status EQUAL 0 OR NOT _deb_arch)
    message(FATAL_ERROR "dpkg-architecture knows no Debian architecture for ${CMAKE_LIBRARY_ARCHITECTURE}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${_deb_arch}")
  set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/CPackCross.cmake")
endif()

include(CPack)
