# Runs COMMAND (a list) under valgrind memcheck and fails only for what memcheck finds: a
# memory error, a leak, or the program killed by a signal. Whether the program's results are
# right is for the plain tests to say, so its own output and status are not looked at.
execute_process(COMMAND ${VALGRIND} --quiet --error-exitcode=99 --leak-check=full
                        --errors-for-leak-kinds=definite,indirect,possible ${OPTIONS} ${COMMAND}
                INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE status)
if(status EQUAL 99)
  message(FATAL_ERROR "memcheck found errors:\n${err}")
endif()
if(NOT status MATCHES "^[0-9]+$" OR status GREATER 127)
  message(FATAL_ERROR "ended by ${status} under memcheck:\n${err}")
endif()
