# Runs PROGRAM with ARGS and checks its exit status, standard output and
# standard error:
# - by default it must exit 0 and write exactly the contents of EXPECTED,
#   with nothing on standard error; with VALGRIND given, it runs under
#   memcheck, which must report no errors and every heap block freed;
# - with LOST_OUTPUT set to "full" (standard output is /dev/full) or
#   "closed" (standard output is closed), it must exit 1 and write exactly
#   EXPECTED_ERROR and a newline on standard error.
if(DEFINED VALGRIND)
  set(command ${VALGRIND} --tool=memcheck --leak-check=full --show-leak-kinds=all
              --error-exitcode=99 ${PROGRAM})
elseif(LOST_OUTPUT STREQUAL "closed")
  set(command sh -c "exec \"$0\" \"$@\" >&-" ${PROGRAM})
else()
  set(command ${PROGRAM})
endif()
if(LOST_OUTPUT STREQUAL "full")
  set(output OUTPUT_FILE /dev/full)
else()
  set(output OUTPUT_VARIABLE out)
endif()
execute_process(COMMAND ${command} ${ARGS}
                INPUT_FILE /dev/null ${output}
                ERROR_VARIABLE err RESULT_VARIABLE status)

if(DEFINED LOST_OUTPUT)
  set(expected_status 1)
else()
  set(expected_status 0)
endif()
if(NOT status STREQUAL expected_status)
  message(FATAL_ERROR "exit status ${status}, expected ${expected_status}\n${err}")
endif()
if(DEFINED LOST_OUTPUT)
  if(NOT err STREQUAL "${EXPECTED_ERROR}\n")
    message(FATAL_ERROR "standard error is not \"${EXPECTED_ERROR}\":\n${err}")
  endif()
  return()
endif()

file(READ ${EXPECTED} expected)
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
