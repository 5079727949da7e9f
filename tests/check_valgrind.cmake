# Runs PROGRAM under valgrind memcheck and fails unless memcheck reports no
# errors and that every heap block was freed, and the output is still EXPECTED.
if(NOT VALGRIND)
  message(FATAL_ERROR "valgrind was not found; install it (Debian package valgrind)")
endif()
execute_process(COMMAND ${VALGRIND} --tool=memcheck --leak-check=full --show-leak-kinds=all
                        --error-exitcode=99 ${PROGRAM}
                INPUT_FILE /dev/null
                OUTPUT_VARIABLE out ERROR_VARIABLE report RESULT_VARIABLE status)
message("${report}")
file(READ ${EXPECTED} expected)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "valgrind exit status ${status}, expected 0")
endif()
if(NOT report MATCHES "ERROR SUMMARY: 0 errors from 0 contexts")
  message(FATAL_ERROR "memcheck reported errors")
endif()
if(NOT report MATCHES "All heap blocks were freed -- no leaks are possible")
  message(FATAL_ERROR "memcheck did not report every heap block freed")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "standard output under valgrind differs from ${EXPECTED}:\n${out}")
endif()
