# Runs the layer checker on the fixture tree and expects it to fail with exactly these findings.
execute_process(COMMAND ${CHECKER} --root ${FIXTURE} --manifest ${FIXTURE}/manifest.txt
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "checker said:\n${output}${errors}")
if(NOT result EQUAL 1)
    message(FATAL_ERROR "the checker exited with ${result}, expected 1")
endif()
set(expected
    "base/CMakeLists.txt: error: base links lib_ui of ui, a later layer"
    "net/Net.cpp:3: error: net may not include \"ui/Widget.h\": ui is a later layer"
    "net/Net.cpp:4: error: net may not include \"../ui/Widget.h\": ui is a later layer"
    "net/Net.cpp:5: error: net may not include \"tests/Helper.h\": it lies outside the source folders"
    "net/NetBase.cpp:3: error: net defines an operation of Base, a class of base"
    "ui/Text.h: error: the class Text is named a second time, after base/Text.h"
    "ui/Widget.cpp:2: error: ui includes \"base/Base.h\" but its CMakeLists.txt does not link lib_base"
    "layers: 7 include(s), link(s) or definition(s) break the layer table")
foreach(line IN LISTS expected)
    string(FIND "${output}" "${line}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "missing from the checker's output: ${line}")
    endif()
endforeach()
string(REGEX MATCHALL "error:" found "${output}")
list(LENGTH found count)
if(NOT count EQUAL 7)
    message(FATAL_ERROR "expected 7 findings, the checker reported ${count}")
endif()
