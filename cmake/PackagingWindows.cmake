# Windows: the icon as a resource of the program, the install tree, and a zip and an installer (CPack).
enable_language(RC)

# The program reads ../default.vert, ../default.frag and ../models/*.obj from its working folder, so
# the tree is bin/yardloop.exe beside default.*, models/, README.txt and LICENSE.txt; Explorer starts it in bin/.
set(_packaging "${PROJECT_SOURCE_DIR}/packaging")
install(TARGETS yardloop RUNTIME DESTINATION bin)
install(FILES default.vert default.frag DESTINATION .)
install(FILES models/unitcube.obj models/cylinder.obj models/cone.obj models/torus.obj DESTINATION models)
configure_file("${_packaging}/windows/README.txt" "${PROJECT_BINARY_DIR}/packaging/README.txt" @ONLY
               NEWLINE_STYLE CRLF)

# The icon: every size of the generated PNGs in one .ico, compiled into the executable by windres.
find_program(YARDLOOP_CONVERT convert REQUIRED)
set(YARDLOOP_ICO "${PROJECT_BINARY_DIR}/packaging/yardloop.ico")
set(_pngs)
foreach(size 256 128 64 48)
  list(APPEND _pngs "${_packaging}/icons/yardloop-${size}.png")
endforeach()
add_custom_command(OUTPUT "${YARDLOOP_ICO}" COMMAND "${YARDLOOP_CONVERT}" ${_pngs} "${YARDLOOP_ICO}"
                   DEPENDS ${_pngs} VERBATIM)
configure_file("${_packaging}/windows/yardloop.rc.in" "${PROJECT_BINARY_DIR}/packaging/yardloop.rc" @ONLY)
target_sources(yardloop PRIVATE "${PROJECT_BINARY_DIR}/packaging/yardloop.rc")
set_source_files_properties("${PROJECT_BINARY_DIR}/packaging/yardloop.rc" PROPERTIES OBJECT_DEPENDS "${YARDLOOP_ICO}")

# yardloop-<version>-win64.zip with everything below one folder, yardloop/; and the installer.
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME yardloop)
set(CPACK_PACKAGE_VENDOR Yardloop)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "toy railway in a 3D window")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_FILE_NAME "yardloop-${PROJECT_VERSION}-win64")
set(CPACK_STRIP_FILES ON)
# The installer's licence page: the MIT licence, with the CRLF line ends that NSIS wants of a text file.
configure_file("${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_BINARY_DIR}/packaging/LICENSE.txt" @ONLY
               NEWLINE_STYLE CRLF)
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_BINARY_DIR}/packaging/LICENSE.txt")
# The README and the licence, which every copy carries, beside the program's folders.
install(FILES "${PROJECT_BINARY_DIR}/packaging/README.txt" "${PROJECT_BINARY_DIR}/packaging/LICENSE.txt" DESTINATION .)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/CPackWindows.cmake")
# Every entry's mode fixed, whatever the umask of the build (cmake/CPackWindowsModes.cmake).
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/CPackWindowsModes.cmake")
# The installer stores no file's date (each installed file is dated when it is installed), so the
# same sources give the same installer; the zip's entries are dated SOURCE_DATE_EPOCH by cpack itself.
set(CPACK_NSIS_DEFINES "SetDateSave off")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Yardloop)
set(CPACK_NSIS_PACKAGE_NAME Yardloop)
set(CPACK_NSIS_DISPLAY_NAME Yardloop)
set(CPACK_NSIS_MUI_ICON "${YARDLOOP_ICO}")
set(CPACK_NSIS_MUI_UNIICON "${YARDLOOP_ICO}")
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\yardloop.exe")
# The Start-menu shortcut starts the program in its own folder, bin\, where "..\" holds its data;
# CreateShortCut takes the working folder from $OUTDIR.
set(CPACK_NSIS_CREATE_ICONS_EXTRA
    "SetOutPath '$INSTDIR\\\\bin'
  CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Yardloop.lnk' '$INSTDIR\\\\bin\\\\yardloop.exe'")
# The uninstaller removes the shortcut, and the vendor's registry key, Software\Yardloop, once its
# own removal of Software\Yardloop\Yardloop has left it empty (this runs after that).
set(CPACK_NSIS_DELETE_ICONS_EXTRA "Delete '$SMPROGRAMS\\\\$MUI_TEMP\\\\Yardloop.lnk'
  DeleteRegKey /ifempty SHCTX 'Software\\\\Yardloop'")
include(CPack)
