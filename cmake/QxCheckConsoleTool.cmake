# Run as a test: fails when a command-line tool names a drawing, font or window library among the
# shared libraries it needs, which it would then load and start for nothing, or the XML parser,
# which the property lists open when they first read one, or ICU, which the module of dates,
# patterns and conversions (libqx_icu.so) brings when they are first needed.
# Variables: READELF, PROGRAM.
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot read the dynamic section of ${PROGRAM}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^[]*\\[[^]]+\\]" needed "${dynamic}")
set(screen)
foreach(entry IN LISTS needed)
    string(REGEX REPLACE ".*\\[(.+)\\]" "\\1" library "${entry}")
    if(library MATCHES "^lib(cairo|pango|freetype|fontconfig|harfbuzz|rsvg|gdk|gtk|webkit|javascriptcore|X11|wayland|xml2|icu)")
        list(APPEND screen ${library})
    endif()
endforeach()
if(screen)
    list(JOIN screen " " screen)
    message(FATAL_ERROR "${PROGRAM} needs the screen's libraries: ${screen}")
endif()
message(STATUS "${PROGRAM} needs none of the drawing, font and window libraries")
