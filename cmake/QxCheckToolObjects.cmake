# Fails when a command-line tool took a grouped object (one unit of several sources) of a library of
# LIBRARIES (names joined by "|"), which compile in groups but for the files the tools take: the
# group's other files, screens among them, came with it. EXTRACTED is what lld wrote with
# --why-extract for PROGRAM: one line per object taken, "reference<TAB>library(object)<TAB>symbol".
# The fix is to list the file that defines the symbol in cmake/QxToolObjects.cmake, so that it
# compiles alone.
if(NOT EXISTS "${EXTRACTED}")
    message(FATAL_ERROR "${PROGRAM}: no record of the objects it took (${EXTRACTED}); link it with lld")
endif()
file(STRINGS "${EXTRACTED}" lines)
set(grouped "")
set(taken 0)
foreach(line IN LISTS lines)
    if(line MATCHES "^([^\t]*)\t([^\t]*/libqx_[^\t/]*\\.a\\(([^\t)]*)\\))\t(.*)$")
        math(EXPR taken "${taken} + 1")
        set(reference "${CMAKE_MATCH_1}")
        set(member "${CMAKE_MATCH_2}")
        set(object "${CMAKE_MATCH_3}")
        set(symbol "${CMAKE_MATCH_4}")
        get_filename_component(archive "${member}" NAME)
        if(object MATCHES "^unity_[0-9]+_cxx\\.cxx\\.o$" AND archive MATCHES "^lib(${LIBRARIES})\\.a\\(")
            string(APPEND grouped "\n  ${member} for ${symbol} (asked for by ${reference})")
        endif()
    endif()
endforeach()
if(taken EQUAL 0)
    message(FATAL_ERROR "${PROGRAM}: ${EXTRACTED} names no object of the project's libraries")
endif()
if(grouped)
    message(FATAL_ERROR "${PROGRAM} took grouped objects of ${LIBRARIES}, which bring their "
        "screen files along; list the files that define these symbols in cmake/QxToolObjects.cmake:${grouped}")
endif()
message(STATUS "${PROGRAM}: ${taken} objects of the project's libraries, none a group of ${LIBRARIES}")
