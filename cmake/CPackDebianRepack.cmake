# Run by cpack on each finished .deb: its control fields are put in the order Debian's tools write them,
# without an empty line at the end, and the package is built again with dpkg-deb from the same files,
# owned by root, with Debian's modes and dated SOURCE_DATE_EPOCH, so that the same sources give the same
# bytes whatever the umask.

# Binary package fields in dpkg-gencontrol's order.
set(_order Package Package-Type Source Version Architecture Essential Maintainer Installed-Size Pre-Depends
    Depends Recommends Suggests Breaks Conflicts Enhances Replaces Provides Built-Using Section Priority
    Multi-Arch Homepage Description)

# The time every file is dated: the caller's SOURCE_DATE_EPOCH, else the latest changelog entry's.
set(_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT _epoch)
  execute_process(COMMAND dpkg-parsechangelog -l "${CPACK_YARDLOOP_CHANGELOG}" -STimestamp
                  OUTPUT_VARIABLE _epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0 OR NOT _epoch)
    message(FATAL_ERROR "no SOURCE_DATE_EPOCH and no time stamp in ${CPACK_YARDLOOP_CHANGELOG}")
  endif()
endif()

include("${CMAKE_CURRENT_LIST_DIR}/FixedModes.cmake")

# Runs a command and stops cpack with its output when it fails.
function(_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(NOT _status EQUAL 0)
    string(REPLACE ";" " " _command "${ARGN}")
    message(FATAL_ERROR "${_command} failed (${_status}):\n${_out}")
  endif()
endfunction()

foreach(_deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT _deb MATCHES "\\.deb$")
    continue()
  endif()
  set(_tree "${CPACK_TOPLEVEL_DIRECTORY}/repack")
  file(REMOVE_RECURSE "${_tree}")
  _run(dpkg-deb --raw-extract "${_deb}" "${_tree}")

  # Each field with its continuation lines, by name; a field that the order does not know stops cpack.
  # The text is cut at its line ends by hand: a CMake list would not keep a line's ";", "[" or "]".
  file(READ "${_tree}/DEBIAN/control" _control)
  set(_names "")
  while(NOT _control STREQUAL "")
    string(FIND "${_control}" "\n" _end)
    if(_end EQUAL -1)
      set(_line "${_control}")
      set(_control "")
    else()
      string(SUBSTRING "${_control}" 0 ${_end} _line)
      math(EXPR _end "${_end} + 1")
      string(SUBSTRING "${_control}" ${_end} -1 _control)
    endif()
    if(_line MATCHES "^([A-Za-z0-9-]+):")
      set(_name "${CMAKE_MATCH_1}")
      if(NOT _name IN_LIST _order)
        message(FATAL_ERROR "control field ${_name} of ${_deb} has no place in cmake/CPackDebianRepack.cmake")
      endif()
      list(APPEND _names "${_name}")
      set(_field_${_name} "${_line}")
    elseif(_line MATCHES "^[ \t]" AND _names)
      string(APPEND _field_${_name} "\n${_line}")
    elseif(NOT _line STREQUAL "")
      message(FATAL_ERROR "${_deb}: control line \"${_line}\" is neither a field nor its continuation")
    endif()
  endwhile()
  set(_sorted "")
  foreach(_name IN LISTS _order)
    if(_name IN_LIST _names)
      string(APPEND _sorted "${_field_${_name}}\n")
    endif()
  endforeach()
  file(WRITE "${_tree}/DEBIAN/control" "${_sorted}")

  # Modes as Debian's own packages have them, whatever the umask the staging folders were made under.
  yardloop_fixed_modes("${_tree}")

  # Every path dated alike (links themselves, not what they point to), then the package again.
  _run(find "${_tree}" -exec touch --no-dereference --date=@${_epoch} {} +)
  set(ENV{SOURCE_DATE_EPOCH} "${_epoch}")
  _run(dpkg-deb --root-owner-group --build "${_tree}" "${_deb}")
  file(REMOVE_RECURSE "${_tree}")
endforeach()
