# Helpers that give every folder the same shape: one static library per source folder and one
# GoogleTest executable per test folder, all with the project's warnings and sanitizers.

set(QX_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter -Wno-missing-field-initializers)
# The fuzz build uses clang, whose warning set differs from the g++ that the tests enforce: its
# warnings are shown but do not stop the build.
if(QX_FUZZ)
    list(APPEND QX_WARNINGS -Wno-error)
endif()

# Stops the configuration when a named dependency is no target. A project library (qx_...) or an
# imported package (Name::...) that does not exist is a mistake: a folder that names a later layer's
# library (defined after it), a misspelt name, or a package that scripts/setup did not install.
# Left alone, CMake would pass the name to the linker as a plain library and the mistake would show
# late, or not at all.
function(qx_require_targets owner)
    foreach(dep IN LISTS ARGN)
        if(dep MATCHES "^(qx_|[A-Za-z0-9_]+::)" AND NOT TARGET ${dep})
            file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
            message(FATAL_ERROR "${folder}/CMakeLists.txt: ${owner} names the dependency ${dep}, which is no "
                "target here. A library may use only libraries of its own or earlier folders (in the order "
                "of the top CMakeLists.txt), and packages must be installed by scripts/setup.")
        endif()
    endforeach()
endfunction()

function(qx_apply_common target)
    target_compile_options(${target} PRIVATE ${QX_WARNINGS})
    if(QX_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
            -fno-sanitize-recover=undefined)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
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
        set(ARG_TIMEOUT 300)
    endif()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QX_SOURCE_DIR=${PROJECT_SOURCE_DIR};ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()

# qx_benchmark(NAME SOURCES ... [DEPS ...]): a Google Benchmark program in bin/.
function(qx_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    if(NOT TARGET benchmark::benchmark)
        return()
    endif()
    qx_require_targets(${name} ${ARG_DEPS})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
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
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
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
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    qx_library(${name} SOURCES ${sources} PUBLIC_DEPS ${ARG_DEPS})
endfunction()

# qx_folder_test(NAME [DEPS ...] [LABELS ...]): one test executable of every .cpp in the current folder.
function(qx_folder_test name)
    cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    qx_test(${name} SOURCES ${sources} DEPS ${ARG_DEPS} LABELS ${ARG_LABELS})
endfunction()
