# Run by cpack on the staged tree: drops the compiler's .comment and .note sections from the program, as Debian's strip step does.
file(GLOB_RECURSE _programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/${CPACK_YARDLOOP_PROGRAM}")
if(NOT _programs)
  message(FATAL_ERROR "no ${CPACK_YARDLOOP_PROGRAM} below ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(_program IN LISTS _programs)
  execute_process(COMMAND "${CPACK_YARDLOOP_OBJCOPY}" --remove-section=.comment --remove-section=.note "${_program}"
                  RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "${CPACK_YARDLOOP_OBJCOPY} could not drop the sections of ${_program}")
  endif()
endforeach()
