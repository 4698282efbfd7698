# yardloop_fixed_modes(TREE): TREE's folders and programs mode 0755, its other files 0644, as Debian's own
# packages have them, whatever the umask the tree was made under.
function(yardloop_fixed_modes tree)
  foreach(_step "-type d -exec chmod 0755" "-type f -perm -u=x -exec chmod 0755" "-type f ! -perm -u=x -exec chmod 0644")
    separate_arguments(_args UNIX_COMMAND "${_step}")
    execute_process(COMMAND find "${tree}" ${_args} {} + RESULT_VARIABLE _status ERROR_VARIABLE _error)
    if(NOT _status EQUAL 0)
      message(FATAL_ERROR "find ${tree} ${_step} {} + failed (${_status}): ${_error}")
    endif()
  endforeach()
endfunction()
