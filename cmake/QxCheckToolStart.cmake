# Run as a test: fails when a command-line tool loads ICU, the picture or voice codecs or SQLite (the
# libraries, or the modules that hold them) on the way to its first request. The tool is sent to a
# port where nothing listens, so it ends once that request is refused; the dynamic loader's account
# (LD_DEBUG=files) says what it opened by then. ICU belongs to the dates, patterns and conversions
# that the tool's answers need, the codecs to the pictures and voices it sends or shows, SQLite to
# the store it keeps after logging on.
# Variables: PROGRAM, ARGUMENTS (a ;-list given with | between the arguments; @SCRATCH@ stands for
# a fresh folder the check removes afterwards), PRELOAD (optional: a library loaded before the
# program, which shows that the check fails on a program that loads one of them).
string(RANDOM LENGTH 8 suffix)
set(scratch "${CMAKE_CURRENT_BINARY_DIR}/first-request-${suffix}")
string(REPLACE "|" ";" arguments "${ARGUMENTS}")
string(REPLACE "@SCRATCH@" "${scratch}" arguments "${arguments}")
file(MAKE_DIRECTORY ${scratch})
set(preload)
if(PRELOAD)
    set(preload LD_PRELOAD=${PRELOAD})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 ${preload}
    ${PROGRAM} --server http://127.0.0.1:1 --tenant t --user u --password p ${arguments}
    OUTPUT_VARIABLE output ERROR_VARIABLE loader TIMEOUT 120)
file(REMOVE_RECURSE ${scratch})
if(NOT loader MATCHES "the server could not be reached")
    message(FATAL_ERROR "${PROGRAM} did not report its first request refused:\n${output}\n${loader}")
endif()
string(REGEX MATCHALL "file=[^ \n]*(libicu|libqx_icu|libturbojpeg|libjpeg|libpng|libopencore|libqx_picture_codecs|libqx_amrnb|libsqlite|libqx_sqlite)[^ \n]*"
    opened "${loader}")
if(opened)
    list(REMOVE_DUPLICATES opened)
    list(JOIN opened " " opened)
    message(FATAL_ERROR "${PROGRAM} loads ICU, a codec or SQLite before its first request: ${opened}")
endif()
message(STATUS "${PROGRAM} reaches its first request without ICU, the codecs and SQLite")
