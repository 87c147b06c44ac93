# Fails when a walk program has walks that none of its CTest entries runs (cmake -P, from the entry
# NAME_walks_have_entries that qx_walk_program adds): PROGRAM lists its tests that FILTER, the
# entries' GoogleTest filters joined by ':', leaves out, and any it lists has no entry.
execute_process(COMMAND ${PROGRAM} --gtest_list_tests "--gtest_filter=-${FILTER}"
    OUTPUT_VARIABLE unlisted ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --gtest_list_tests ended with ${status}:\n${unlisted}${errors}")
endif()
# GoogleTest's own main() says where it runs from before the list.
string(REGEX REPLACE "Running main\\(\\) from [^\n]*\n" "" unlisted "${unlisted}")
string(STRIP "${unlisted}" unlisted)
if(unlisted)
    get_filename_component(name ${PROGRAM} NAME)
    message(FATAL_ERROR "${name} has walks that no CTest entry runs; give each an entry in qx_test_entries:\n${unlisted}")
endif()
