# Runs the check on the fixture tree: the folder "refused" must fail with exactly these findings,
# the folder "accepted" must pass.
execute_process(COMMAND ${CHECKER} --root ${FIXTURE} refused RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "on refused/ the check said:\n${output}${errors}")
if(NOT result EQUAL 1)
    message(FATAL_ERROR "the check exited with ${result} on refused/, expected 1")
endif()
set(expected
    "refused/Screen.cpp:7: error: the lambda captures weakSelf and locks it itself"
    "refused/Screen.cpp:13: error: the lambda captures weakSelf and locks it itself"
    "refused/Screen.cpp:17: error: the lambda captures weak and locks it itself"
    "refused/Screen.cpp:19: error: the lambda captures weakField and locks it itself"
    "refused/Screen.cpp:23: error: the lambda captures list and locks it itself"
    "weak captures: 5 finding(s)")
foreach(line IN LISTS expected)
    string(FIND "${output}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "missing from the check's output: ${line}")
    endif()
endforeach()
string(REGEX MATCHALL "error:" found "${output}")
list(LENGTH found count)
if(NOT count EQUAL 5)
    message(FATAL_ERROR "expected 5 findings, the check reported ${count}")
endif()

execute_process(COMMAND ${CHECKER} --root ${FIXTURE} accepted RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "on accepted/ the check said:\n${output}${errors}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the check refused the helper or a lambda that only looks like a weak capture")
endif()

# The list of known ones: a file keeps what its line says, one that has more shows them all, one that
# has fewer asks for the list to be lowered, and a line of a file without any is refused.
execute_process(COMMAND ${CHECKER} --root ${FIXTURE} --known ${FIXTURE}/known.txt known
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "on known/ the check said:\n${output}${errors}")
if(NOT result EQUAL 1)
    message(FATAL_ERROR "the check exited with ${result} on known/, expected 1")
endif()
set(expected
    "known/Grown.cpp:5: error: the lambda captures weakSelf"
    "known/Grown.cpp:6: error: the lambda captures weakSelf"
    "known/Shrunk.cpp: error: 1 lambda(s) lock a weak capture by hand, the list of known ones says 2: lower it"
    "known/Gone.cpp: error: the list of known ones names 1 lambda(s) in a file that has none"
    "weak captures: 4 finding(s)")
foreach(line IN LISTS expected)
    string(FIND "${output}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "missing from the check's output: ${line}")
    endif()
endforeach()
string(FIND "${output}" "Kept.cpp" at)
if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check refused the lambdas the list names")
endif()
