# cmake -DWORK_DIR=dir -DSCRIPT=StubImageCheck.cmake -P StubImageTest.cmake
# Runs the stub image rule on files ending in 1, in 0 and in other bytes.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(run_rule file mode expect_ok)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSTUB_FILE=${file} -DMODE=${mode} -P ${SCRIPT}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(expect_ok AND NOT result EQUAL 0)
    message(FATAL_ERROR "${mode} failed on ${file}")
  elseif(NOT expect_ok AND result EQUAL 0)
    message(FATAL_ERROR "${mode} passed on ${file}, which it should refuse")
  endif()
endfunction()

function(expect_file file size last_hex)
  file(SIZE "${file}" actual)
  math(EXPR last "${actual} - 1")
  file(READ "${file}" byte OFFSET ${last} LIMIT 1 HEX)
  if(NOT actual EQUAL size OR NOT byte STREQUAL last_hex)
    message(FATAL_ERROR "${file}: ${actual} bytes ending in ${byte}, expected ${size} ending in ${last_hex}")
  endif()
endfunction()

string(ASCII 1 one)
string(ASCII 2 two)
file(WRITE "${WORK_DIR}/ends-in-1.exe" "MZ${one}")
file(WRITE "${WORK_DIR}/ends-in-2.exe" "MZ${two}")

run_rule("${WORK_DIR}/ends-in-1.exe" check FALSE)
run_rule("${WORK_DIR}/ends-in-1.exe" fix TRUE)
expect_file("${WORK_DIR}/ends-in-1.exe" 4 "00")
run_rule("${WORK_DIR}/ends-in-1.exe" check TRUE)
run_rule("${WORK_DIR}/ends-in-1.exe" fix TRUE)
expect_file("${WORK_DIR}/ends-in-1.exe" 4 "00")

run_rule("${WORK_DIR}/ends-in-2.exe" fix TRUE)
expect_file("${WORK_DIR}/ends-in-2.exe" 3 "02")
run_rule("${WORK_DIR}/missing.exe" check FALSE)
