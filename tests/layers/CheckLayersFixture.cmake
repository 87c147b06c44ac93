# Runs the layer checker on the fixture tree and expects it to fail with exactly these findings.
execute_process(COMMAND ${CHECKER} --root ${FIXTURE} --manifest ${FIXTURE}/manifest.txt
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "checker said:\n${output}${errors}")
if(NOT result EQUAL 1)
    message(FATAL_ERROR "the checker exited with ${result}, expected 1")
endif()
set(expected
    "base/DEPS:2: error: base allows ui, which is configured after it"
    "base/CMakeLists.txt: error: base links lib_ui of ui, which base/DEPS does not allow"
    "net/Net.cpp:3: error: net may not include \"ui/Widget.h\": net/DEPS does not allow ui"
    "net/Net.cpp:4: error: net may not include \"../ui/Widget.h\" (ui/Widget.h): net/DEPS does not allow ui"
    "net/Net.cpp:5: error: net may not include \"tests/Helper.h\": it lies outside the source folders"
    "net/Net.cpp:6: error: net may not include <ui/Widget.h>: net/DEPS does not allow ui"
    "net/Net.cpp:7: error: net may not include \"net/../ui/Widget.h\" (ui/Widget.h): net/DEPS does not allow ui"
    "net/Net.cpp:8: error: net may not include <net/../ui/Widget.h> (ui/Widget.h): net/DEPS does not allow ui"
    "net/Net.cpp:9: error: net may not include \"../../outside.h\" (../outside.h): it lies outside the repository"
    "net/NetBase.cpp:3: error: net defines an operation of Base, a class of base"
    "ui/Text.h: error: the class Text is named a second time, after base/Text.h"
    "ui/Widget.cpp:2: error: ui includes \"base/Base.h\" but its CMakeLists.txt does not link lib_base"
    "app/DEPS:3: error: app allows net but neither includes nor links it"
    "layers: 13 include(s), link(s), definition(s) or allow-list line(s) break the allow-lists")
foreach(line IN LISTS expected)
    string(FIND "${output}" "${line}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "missing from the checker's output: ${line}")
    endif()
endforeach()
string(REGEX MATCHALL "error:" found "${output}")
list(LENGTH found count)
if(NOT count EQUAL 13)
    message(FATAL_ERROR "expected 13 findings, the checker reported ${count}")
endif()
