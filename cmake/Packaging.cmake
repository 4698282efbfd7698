# Install tree and Debian package: the program one folder below links to its shaders and models, a launcher
# on the PATH.
include(GNUInstallDirs)

# The program reads ../default.vert, ../default.frag and ../models/*.obj from its working directory, so
# it runs from <pkgdir>/bin. The shaders and models do not depend on the processor: they live in
# <datadir> and <pkgdir> reaches them through relative symlinks, so any prefix and DESTDIR work.
set(YARDLOOP_INSTALL_PKGDIR "lib/yardloop" CACHE STRING "Folder of the program's tree, below the prefix")
set(YARDLOOP_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/yardloop" CACHE STRING
    "Folder of the shaders and models, below the prefix")
set(_pkgdir "${YARDLOOP_INSTALL_PKGDIR}")
set(_datadir "${YARDLOOP_INSTALL_DATADIR}")
set(_packaging "${PROJECT_SOURCE_DIR}/packaging")

# Installed folders are world-readable, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS yardloop RUNTIME DESTINATION "${_pkgdir}/bin")
install(FILES default.vert default.frag DESTINATION "${_datadir}")
install(FILES models/unitcube.obj models/cylinder.obj models/cone.obj models/torus.obj
        DESTINATION "${_datadir}/models")

# The links are made in the build folder and installed as links.
file(RELATIVE_PATH _pkg_to_data "/prefix/${_pkgdir}" "/prefix/${_datadir}")
file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/packaging/links")
foreach(_name default.vert default.frag models)
  file(CREATE_LINK "${_pkg_to_data}/${_name}" "${PROJECT_BINARY_DIR}/packaging/links/${_name}" SYMBOLIC)
  install(FILES "${PROJECT_BINARY_DIR}/packaging/links/${_name}" DESTINATION "${_pkgdir}")
endforeach()

# The launcher finds the program relative to itself; both folders sit below the same prefix.
file(RELATIVE_PATH YARDLOOP_LAUNCHER_TO_PROGRAM "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${_pkgdir}/bin")
configure_file("${_packaging}/launcher.sh.in" "${PROJECT_BINARY_DIR}/packaging/yardloop" @ONLY)
install(PROGRAMS "${PROJECT_BINARY_DIR}/packaging/yardloop" DESTINATION "${CMAKE_INSTALL_BINDIR}")

# Menu entry and its icons, one per hicolor size, made by scripts/pictures icons. The entry is named by
# the window's id (YARDLOOP_APP_ID), the reverse of the project's domain name.
install(FILES "${_packaging}/yardloop.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications"
        RENAME "${YARDLOOP_APP_ID}.desktop")
# Software centres' listing (AppStream), under the desktop entry's id.
install(FILES "${_packaging}/yardloop.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo"
        RENAME "${YARDLOOP_APP_ID}.metainfo.xml")
foreach(size 48 64 128 256)
  install(FILES "${_packaging}/icons/yardloop-${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" RENAME yardloop.png)
endforeach()

# The latest changelog entry names the project's version.
file(STRINGS "${_packaging}/changelog" _latest LIMIT_COUNT 1)
if(NOT _latest MATCHES "^yardloop \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with \"${_latest}\", not version ${PROJECT_VERSION}")
endif()

# Manual page (with the version) and changelog, compressed the way Debian ships them (no name or time stamp
# in the header).
set(_man "${PROJECT_BINARY_DIR}/packaging/yardloop.1.gz")
set(_changelog "${PROJECT_BINARY_DIR}/packaging/changelog.gz")
configure_file("${_packaging}/yardloop.1.in" "${PROJECT_BINARY_DIR}/packaging/yardloop.1" @ONLY)
add_custom_command(OUTPUT "${_man}" COMMAND gzip -9nc "${PROJECT_BINARY_DIR}/packaging/yardloop.1" > "${_man}"
                   DEPENDS "${PROJECT_BINARY_DIR}/packaging/yardloop.1" VERBATIM)
add_custom_command(OUTPUT "${_changelog}" COMMAND gzip -9nc "${_packaging}/changelog" > "${_changelog}"
                   DEPENDS "${_packaging}/changelog" VERBATIM)
add_custom_target(yl_docs ALL DEPENDS "${_man}" "${_changelog}")
install(FILES "${_man}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${_changelog}" "${_packaging}/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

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

# Stripped like Debian's own packages: without the compiler's .comment and .note sections either.
set(CPACK_YARDLOOP_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_YARDLOOP_PROGRAM "${_pkgdir}/bin/yardloop")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/CPackDropSections.cmake")

# Then the control fields in Debian's order, and the same bytes from the same sources (cmake/CPackDebianRepack.cmake).
set(CPACK_YARDLOOP_CHANGELOG "${_packaging}/changelog")
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/CPackDebianRepack.cmake")

# Up to 1.0.0 <pkgdir>/models was a folder of the package's own; dpkg does not turn a folder into a link,
# so the maintainer scripts do (packaging/maintscript.in, one text for preinst, postinst and postrm).
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(YARDLOOP_MODELS_DIR "${CPACK_PACKAGING_INSTALL_PREFIX}/${_pkgdir}/models")
set(YARDLOOP_MODELS_LINK "${_pkg_to_data}/models")
set(YARDLOOP_DATA_DIR "${CPACK_PACKAGING_INSTALL_PREFIX}/${_datadir}")
set(_scripts "")
foreach(_script preinst postinst postrm)
  set(YARDLOOP_MAINTSCRIPT "${_script}")
  configure_file("${_packaging}/maintscript.in" "${PROJECT_BINARY_DIR}/packaging/${_script}" @ONLY)
  list(APPEND _scripts "${PROJECT_BINARY_DIR}/packaging/${_script}")
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${_scripts}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# lintian's word on those calls, which debhelper would have made.
install(FILES "${_packaging}/lintian-overrides" DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides"
        RENAME yardloop)

# Depends is read off the binary by dpkg-shlibdeps. On Wayland, GLFW 3.4 draws the window's title bar and
# borders through libdecor, whose GTK plugin makes them look like the desktop's own; Debian 12, whose
# libdecor has the cairo plugin alone, gets that one.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libdecor-0-plugin-1-gtk | libdecor-0-plugin-1-cairo")

# A cross build is packaged for its target's Debian architecture, which cpack looks up (cmake/CPackCross.cmake).
if(CMAKE_CROSSCOMPILING)
  set(CPACK_YARDLOOP_TARGET_TRIPLET "${CMAKE_LIBRARY_ARCHITECTURE}")
  set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/CPackCross.cmake")
endif()

include(CPack)
