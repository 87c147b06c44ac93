# Helpers that give every folder the same shape: one static library per source folder and one
# GoogleTest executable per test folder, all with the project's warnings and sanitizers.

# Whether a warning stops the build is CMAKE_COMPILE_WARNING_AS_ERROR: on in the developers' trees
# (the debug and tsan presets, scripts/fuzz) and in the release tree as CI builds it, off where a user
# builds the app (the release preset, scripts/run), since a compiler the project was not built with may
# warn where ours did not, and the user would then have no app. `cmake --preset debug
# --compile-no-warning-as-error` is the escape in a developer's tree, until it is configured again.
set(QX_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
# g++ 12 at -O3 reports overlapping copies inside std::string's own code that its inlining makes up
# where a text is put before a temporary string ("x" + f()) or replaced in place; the sources build
# such strings by appending instead, so the release tree as CI builds it stops on no warning.

# Stops the configuration when a named dependency is no target. A project library (qx_...) or an
# imported package (Name::...) that does not exist is a mistake: a folder that names the library of
# a folder configured after it, a misspelt name, or a package that scripts/setup did not install.
# Left alone, CMake would pass the name to the linker as a plain library and the mistake would show
# late, or not at all. A project library of a folder that the naming folder's allow-list (its DEPS
# file) does not name stops it too (cmake/QxLayers.cmake).
function(qx_require_targets owner)
    foreach(dep IN LISTS ARGN)
        if(dep MATCHES "^(qx_|[A-Za-z0-9_]+::)" AND NOT TARGET ${dep})
            file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
            message(FATAL_ERROR "${folder}/CMakeLists.txt: ${owner} names the dependency ${dep}, which is no "
                "target here. A library may use only libraries of its own folder or of folders configured "
                "before it (in the order of the top CMakeLists.txt), and packages must be installed by "
                "scripts/setup.")
        endif()
    endforeach()
    if(COMMAND qx_check_allowed_links)
        qx_check_allowed_links(${owner} ${ARGN})
    endif()
endfunction()

# Each library and program compiles its sources in groups of QX_UNITY_BATCH, one unit per group: the
# standard and project headers that every file includes are then read and their inline functions
# compiled once a group instead of once a file, which takes the build's processor time to less than
# half. Names at file scope (anonymous namespaces, static functions) must therefore differ across the
# files of a folder. QX_UNITY_BUILD=OFF compiles every file alone, which shows a file that leans on an
# include made by the file before it in its group.
option(QX_UNITY_BUILD "Compile each target's sources in groups" ON)
set(QX_UNITY_BATCH 8 CACHE STRING "Sources per unit of a grouped build")
# The libraries from which the command-line tools take objects compile file by file: a tool takes
# from them only the objects it calls, and a group would bring the screen files beside those into the
# tool, and with them the drawing, font and window libraries (tools/CMakeLists.txt checks that it has
# none). The tools take nothing of the window toolkit, the media, web and form screen libraries
# (qx_platform_ui, qx_platform_media, qx_platform_web, qx_form_ui), which therefore compile in groups.
set(QX_PER_FILE_LIBRARIES qx_platform_gfx qx_platform_services qx_net qx_form_model)
# These libraries compile in groups but for the files that a tool takes (QX_TOOL_OBJECTS, in
# cmake/QxToolObjects.cmake), which compile file by file. lld records what each tool took and why
# (build/<preset>/tool-objects), and the entry <tool>_takes_single_files fails, naming the symbol,
# when a tool took a group of one of them: list the file that defines it in QxToolObjects.cmake.
set(QX_TOOL_FILE_LIBRARIES qx_attachments qx_comment qx_foundation qx_report qx_workflow)
include(${CMAKE_CURRENT_LIST_DIR}/QxToolObjects.cmake)

function(qx_apply_common target)
    if(QX_UNITY_BUILD AND NOT target IN_LIST QX_PER_FILE_LIBRARIES)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QX_UNITY_BATCH})
        # g++ takes every source of a group for a header, where a fixture class in an anonymous
        # namespace would be a fault; in a source file it is what it should be.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
        endif()
        if(target IN_LIST QX_TOOL_FILE_LIBRARIES)
            get_target_property(sources ${target} SOURCES)
            foreach(source IN LISTS sources)
                get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
                file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
                if(relative IN_LIST QX_TOOL_OBJECTS)
                    set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
                endif()
            endforeach()
        endif()
    endif()
    target_compile_options(${target} PRIVATE ${QX_WARNINGS})
    if(QX_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
            -fno-sanitize-recover=undefined)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
    if(QX_SANITIZE_THREAD)
        target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=thread)
    endif()
    if(QX_FUZZ)
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
    endif()
endfunction()

# qx_library(NAME SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# The include root is the repository, so headers are included as "platform/base/Value.h".
function(qx_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
    qx_require_targets(${name} ${ARG_PUBLIC_DEPS} ${ARG_PRIVATE_DEPS})
    add_library(${name} STATIC ${ARG_SOURCES})
    if(COMMAND qx_note_library_folder)
        qx_note_library_folder(${name})
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    qx_apply_common(${name})
    if(QX_SANITIZE)
        target_link_options(${name} INTERFACE -fsanitize=address,undefined)
    endif()
endfunction()

# qx_executable(NAME SOURCES ... [DEPS ...])
function(qx_executable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    qx_require_targets(${name} ${ARG_DEPS})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    qx_apply_common(${name})
endfunction()

# qx_test(NAME SOURCES ... [DEPS ...] [LABELS ...] [TIMEOUT seconds])
function(qx_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
    qx_require_targets(${name} ${ARG_DEPS})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    qx_apply_common(${name})
    if(NOT ARG_LABELS)
        set(ARG_LABELS unit)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 1200)
    endif()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QX_SOURCE_DIR=${PROJECT_SOURCE_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()

# qx_walk_program(NAME SOURCES ... [DEPS ...]): a test program of scripted walks, each of which
# starts qxbpm against a development server. It has no CTest entry that runs its walks: qx_test_entries
# gives each walk one. Kept apart from its folder's test program, so that an entry starts a small
# program. Its entry NAME_walks_have_entries fails, naming them, when the program has walks that no
# entry runs, so that a walk added without an entry cannot go unrun unnoticed.
function(qx_walk_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    qx_require_targets(${name} ${ARG_DEPS})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    qx_apply_common(${name})
    add_dependencies(${name} qxbpm)
    # The entries' filters are read when the build is generated, after every qx_test_entries call.
    add_test(NAME ${name}_walks_have_entries
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> "-DFILTER=$<JOIN:$<TARGET_PROPERTY:${name},QX_WALK_FILTERS>,:>"
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/QxCheckWalkEntries.cmake)
    set_tests_properties(${name}_walks_have_entries PROPERTIES LABELS unit TIMEOUT 60
        ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()

# qx_walks_show_web_pages(PROGRAM): the program's walks run qxbpm with its web pages in WebKitGTK
# under xvfb-run. The program depends on the page bundle and the web engine's module, and QX_XVFB_RUN
# names xvfb-run for it, empty where WebKit or xvfb-run is missing (its walks then skip or run
# headless).
function(qx_walks_show_web_pages program)
    find_program(QX_XVFB_RUN xvfb-run)
    add_dependencies(${program} qx_web_bundle)
    if(TARGET qx_webkit)
        add_dependencies(${program} qx_webkit)
        target_compile_definitions(${program} PRIVATE QX_XVFB_RUN="$<$<BOOL:${QX_XVFB_RUN}>:${QX_XVFB_RUN}>")
    else()
        target_compile_definitions(${program} PRIVATE QX_XVFB_RUN="")
    endif()
endfunction()

# qx_test_entries(PROGRAM SUITE suite TIMEOUT seconds ENTRIES name=filter ...): one CTest entry for
# each walk of a program, NAME running the tests of SUITE that FILTER names, so that walks that each
# start their own server and program and mostly wait on the real clock run side by side with their
# own time limits. The filters are kept on the program (QX_WALK_FILTERS) for the check that every
# walk has an entry.
function(qx_test_entries program)
    cmake_parse_arguments(ARG "" "SUITE;TIMEOUT" "ENTRIES" ${ARGN})
    foreach(entry IN LISTS ARG_ENTRIES)
        string(REPLACE "=" ";" entry "${entry}")
        list(GET entry 0 name)
        list(GET entry 1 filter)
        add_test(NAME ${name} COMMAND ${program} --gtest_filter=${ARG_SUITE}.${filter} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${name} PROPERTIES LABELS integration TIMEOUT ${ARG_TIMEOUT}
            ENVIRONMENT "QX_SOURCE_DIR=${PROJECT_SOURCE_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
        set_property(TARGET ${program} APPEND PROPERTY QX_WALK_FILTERS "${ARG_SUITE}.${filter}")
    endforeach()
endfunction()

# qx_window_test_entries(PROGRAM DISPLAY number ENTRIES name=filter ...): one CTest entry
# PROGRAM_name for each group of a program's tests in the desktop window, run under xvfb-run (or on
# the display at hand without it), so that groups that mostly wait for a server and their pages run
# side by side, each in a process of its own. Each entry searches for a free display from a number
# of its own, three apart from DISPLAY on, so that entries started at the same moment do not race
# for one display.
function(qx_window_test_entries program)
    cmake_parse_arguments(ARG "" "DISPLAY" "ENTRIES" ${ARGN})
    find_program(QX_XVFB_RUN xvfb-run)
    set(display ${ARG_DISPLAY})
    foreach(entry IN LISTS ARG_ENTRIES)
        string(REPLACE "=" ";" entry "${entry}")
        list(GET entry 0 name)
        list(GET entry 1 filter)
        if(QX_XVFB_RUN)
            add_test(NAME ${program}_${name} COMMAND ${QX_XVFB_RUN} -a -n ${display} $<TARGET_FILE:${program}> --gtest_filter=${filter}
                WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        else()
            add_test(NAME ${program}_${name} COMMAND ${program} --gtest_filter=${filter} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        endif()
        set_tests_properties(${program}_${name} PROPERTIES LABELS display TIMEOUT 1200
            ENVIRONMENT "QX_SOURCE_DIR=${PROJECT_SOURCE_DIR};QX_LOG=warning;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${PROJECT_SOURCE_DIR}/tests/platform/web/webkit-ubsan.supp")
        math(EXPR display "${display} + 3")
    endforeach()
endfunction()

# qx_benchmark(NAME SOURCES ... [DEPS ...]): a Google Benchmark program in bin/, started by
# bench/BenchRun.h (an unknown word gets the usage and status 2).
function(qx_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    if(NOT TARGET benchmark::benchmark)
        return()
    endif()
    qx_require_targets(${name} ${ARG_DEPS})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} qx_bench_main benchmark::benchmark)
    qx_apply_common(${name})
endfunction()

# qx_fuzz_target(NAME SOURCES ... [DEPS ...]): a libFuzzer target, built only by scripts/fuzz (clang).
function(qx_fuzz_target name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    if(NOT QX_FUZZ)
        return()
    endif()
    qx_require_targets(${name} ${ARG_DEPS})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    target_compile_options(${name} PRIVATE ${QX_WARNINGS} -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt, in name order, so
# each area owns its own subfolder of bench/, fuzz/ and tools/.
function(qx_add_subfolders)
    file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    list(SORT children)
    foreach(child IN LISTS children)
        get_filename_component(folder ${child} DIRECTORY)
        add_subdirectory(${folder})
    endforeach()
endfunction()

# qx_folder_library(NAME [DEPS ...]): a static library of every .cpp in the current folder, linked
# to the named targets, each of which must exist. Folders that several areas add to use it, so adding
# a file needs no edit of a shared list. A folder of headers only gives an interface library, so the
# folders above it can still name it.
function(qx_folder_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        qx_require_targets(${name} ${ARG_DEPS})
        add_library(${name} INTERFACE)
        if(COMMAND qx_note_library_folder)
            qx_note_library_folder(${name})
        endif()
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    qx_library(${name} SOURCES ${sources} PUBLIC_DEPS ${ARG_DEPS})
endfunction()

# qx_folder_test(NAME [DEPS ...] [LABELS ...] [SHARDS n]): one test executable of every .cpp in the
# current folder. A folder's executable holds all its suites, many against a development server of
# their own, and runs beside the other folders' on every core; it gets 900 seconds so that a busy
# machine does not cut it off (a folder run alone takes a quarter of that). SHARDS splits a long
# program's run into that many CTest entries (see qx_shard_test).
function(qx_folder_test name)
    cmake_parse_arguments(ARG "" "SHARDS" "DEPS;LABELS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    qx_test(${name} SOURCES ${sources} DEPS ${ARG_DEPS} LABELS ${ARG_LABELS} TIMEOUT 1500)
    if(ARG_SHARDS AND ARG_SHARDS GREATER 1)
        # Deferred to the end of the folder's CMakeLists.txt, so that the shards take the filter and
        # the environment that the folder adds to the test after this call. A deferred call reads
        # its arguments when it runs, so they are written into it now.
        cmake_language(EVAL CODE "cmake_language(DEFER CALL qx_shard_test ${name} ${ARG_SHARDS})")
    endif()
endfunction()

# qx_shard_test(NAME COUNT): runs the test NAME as COUNT CTest entries side by side, NAME and
# NAME_part2 ... NAME_partCOUNT, each running every COUNT-th test of the program (GoogleTest's
# GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX), with the test's own filter, labels, timeout and
# sanitizer settings. Together they run every test that NAME alone ran.
function(qx_shard_test name count)
    get_test_property(${name} ENVIRONMENT environment)
    get_test_property(${name} LABELS labels)
    get_test_property(${name} TIMEOUT timeout)
    get_test_property(${name} WORKING_DIRECTORY directory)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=0")
    math(EXPR last "${count} - 1")
    foreach(index RANGE 1 ${last})
        math(EXPR part "${index} + 1")
        add_test(NAME ${name}_part${part} COMMAND ${name} WORKING_DIRECTORY ${directory})
        set_tests_properties(${name}_part${part} PROPERTIES LABELS "${labels}" TIMEOUT ${timeout}
            ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${index}")
    endforeach()
endfunction()

# qx_module(NAME SOURCES ... [LINK ...] [FIXTURE]): a shared module lib<NAME>.so beside the programs
# in bin/, loaded on first use through SharedModule. It links only the outside libraries it names;
# the project's own symbols come from the program that loads it (see qx_loads_modules), so the
# program and the module share one run loop, one log and one view tree. Its own references are bound
# when it is opened (-z now), so a module that misses a symbol fails to open, while the libraries it
# links are bound lazily. A FIXTURE is a module for tests only, which no program is checked against.
function(qx_module name)
    cmake_parse_arguments(ARG "FIXTURE" "" "SOURCES;LINK" ${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
    target_link_options(${name} PRIVATE LINKER:-z,now)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    qx_apply_common(${name})
    if(NOT ARG_FIXTURE)
        set_property(GLOBAL APPEND PROPERTY QX_MODULES ${name})
    endif()
endfunction()

# qx_loads_modules(TARGET [MODULES ...]): the program may load the named modules of the project (all
# of them when none are named): its symbols are exported for them, and building it builds them.
function(qx_loads_modules target)
    cmake_parse_arguments(ARG "" "" "MODULES" ${ARGN})
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
    set(modules ${ARG_MODULES})
    if(NOT modules)
        get_property(modules GLOBAL PROPERTY QX_MODULES)
    endif()
    if(NOT modules)
        return()
    endif()
    add_dependencies(${target} ${modules})
    # A test that every project symbol the modules need is in the program (a module that misses one
    # would fail to load only when a window or a page is first asked for).
    find_program(QX_NM nm)
    if(QX_BUILD_TESTS AND QX_NM)
        set(files)
        foreach(module IN LISTS modules)
            list(APPEND files $<TARGET_FILE:${module}>)
        endforeach()
        list(JOIN files "|" files)
        add_test(NAME ${target}_module_symbols COMMAND ${CMAKE_COMMAND} -DNM=${QX_NM} -DPROGRAM=$<TARGET_FILE:${target}>
            "-DMODULES=${files}" -P ${PROJECT_SOURCE_DIR}/cmake/QxCheckModuleSymbols.cmake)
        set_tests_properties(${target}_module_symbols PROPERTIES LABELS unit)
    endif()
endfunction()

# qx_page_test(NAME SOURCES ... [DEPS ...]): a page test (tests/platform/web/WebPageTestSupport.h):
# bundle pages in the WebKitGTK engine, run under xvfb-run with the label display. WebKit keeps caches
# for the life of the process, which the leak checker would report as leaks, so leak checking is off
# for page tests; the type checks that cannot read WebKit's objects are suppressed (webkit-ubsan.supp).
# A page program starts the engine for each test and takes a minute or more alone; like a folder's
# program it gets 900 seconds, so that a machine whose every core is busy does not cut it off.
function(qx_page_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    if(NOT TARGET qx_webkit)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} qx_platform_web GTest::gtest GTest::gtest_main)
    qx_apply_common(${name})
    qx_loads_modules(${name} MODULES qx_webkit)
    add_dependencies(${name} qx_web_bundle)
    find_program(QX_XVFB_RUN xvfb-run)
    if(QX_XVFB_RUN)
        add_test(NAME ${name} COMMAND ${QX_XVFB_RUN} -a $<TARGET_FILE:${name}>)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    set_tests_properties(${name} PROPERTIES LABELS display TIMEOUT 1500
        ENVIRONMENT "QX_SOURCE_DIR=${PROJECT_SOURCE_DIR};ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${PROJECT_SOURCE_DIR}/tests/platform/web/webkit-ubsan.supp")
endfunction()
