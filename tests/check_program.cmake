# Runs PROGRAM with ARGS and checks its exit status, standard output and
# standard error:
# - by default it must exit 0 and write exactly the contents of EXPECTED,
#   with nothing on standard error; a difference is shown as the first line
#   that differs, with its number and both texts;
# - with LOST_OUTPUT set to "full" (standard output is /dev/full) or
#   "closed" (standard output is closed), it must exit 1 and write exactly
#   EXPECTED_ERROR and a newline on standard error.
cmake_policy(SET CMP0007 NEW) # lists keep their empty elements: the report's empty lines
if(LOST_OUTPUT STREQUAL "closed")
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

if(NOT err STREQUAL "")
  message(FATAL_ERROR "unexpected standard error:\n${err}")
endif()
file(READ ${EXPECTED} expected)
if(out STREQUAL expected)
  return()
endif()
# Lines as list elements: ";" and "[" would be taken for list syntax, so they are stood in for.
foreach(text out expected)
  string(REPLACE ";" "<semicolon>" ${text} "${${text}}")
  string(REPLACE "\n" ";" ${text}_lines "${${text}}")
endforeach()
list(LENGTH out_lines out_count)
list(LENGTH expected_lines expected_count)
set(line 0)
while(line LESS out_count AND line LESS expected_count)
  list(GET out_lines ${line} got)
  list(GET expected_lines ${line} want)
  if(NOT got STREQUAL want)
    break()
  endif()
  math(EXPR line "${line} + 1")
endwhile()
math(EXPR number "${line} + 1")
foreach(side got want)
  set(${side} "(nothing)")
endforeach()
if(line LESS out_count)
  list(GET out_lines ${line} got)
  set(got "'${got}'")
endif()
if(line LESS expected_count)
  list(GET expected_lines ${line} want)
  set(want "'${want}'")
endif()
message(FATAL_ERROR "standard output differs from ${EXPECTED} at line ${number}: ${got}, expected ${want}")
