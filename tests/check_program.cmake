# Runs PROGRAM with ARGS and fails unless it exits 0 and writes exactly the
# contents of EXPECTED. Plain, its standard error must be empty; with
# VALGRIND given, it runs under memcheck, which must report no errors and
# every heap block freed.
if(DEFINED VALGRIND)
  set(command ${VALGRIND} --tool=memcheck --leak-check=full --show-leak-kinds=all
              --error-exitcode=99 ${PROGRAM})
else()
  set(command ${PROGRAM})
endif()
execute_process(COMMAND ${command} ${ARGS}
                INPUT_FILE /dev/null
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
file(READ ${EXPECTED} expected)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "exit status ${status}, expected 0\n${err}")
endif()
if(DEFINED VALGRIND)
  message("${err}")
  if(NOT err MATCHES "ERROR SUMMARY: 0 errors from 0 contexts")
    message(FATAL_ERROR "memcheck reported errors")
  endif()
  if(NOT err MATCHES "All heap blocks were freed -- no leaks are possible")
    message(FATAL_ERROR "memcheck did not report every heap block freed")
  endif()
elseif(NOT err STREQUAL "")
  message(FATAL_ERROR "unexpected standard error:\n${err}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "standard output differs from ${EXPECTED}:\n${out}")
endif()
