# What each source folder may use is its allow-list: the file DEPS in the folder, one folder of
# QX_SOURCE_FOLDERS a line, '#' starting a comment; a folder without one uses nothing of the project.
# The build and tools/qxbpm-layers both read these files: the build lets a folder's targets link only
# the libraries of the folders its list names (qx_check_allowed_links, called by qx_require_targets),
# and the checker holds every include to the same list.

# Sets out to the folders that the allow-list of the source folder names.
function(qx_allowed_folders folder out)
    set(allowed)
    set(file ${PROJECT_SOURCE_DIR}/${folder}/DEPS)
    if(EXISTS ${file})
        file(STRINGS ${file} lines)
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "#.*" "" line "${line}")
            string(STRIP "${line}" line)
            if(line)
                list(APPEND allowed ${line})
            endif()
        endforeach()
    endif()
    set(${out} ${allowed} PARENT_SCOPE)
endfunction()

# Notes the source folder that builds a project library, so that a later link to it can be judged.
function(qx_note_library_folder name)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL PROPERTY QX_FOLDER_OF_${name} ${folder})
endfunction()

# Stops the configuration when a target of a source folder names a project library of a folder that
# the folder's allow-list does not name. Tests, tools, bench and fuzz may link anything.
function(qx_check_allowed_links owner)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT folder IN_LIST QX_SOURCE_FOLDERS)
        return()
    endif()
    qx_allowed_folders(${folder} allowed)
    foreach(dep IN LISTS ARGN)
        if(NOT dep MATCHES "^qx_")
            continue()
        endif()
        get_property(depFolder GLOBAL PROPERTY QX_FOLDER_OF_${dep})
        if(depFolder AND NOT depFolder STREQUAL folder AND NOT depFolder IN_LIST allowed)
            message(FATAL_ERROR "${folder}/CMakeLists.txt: ${owner} names ${dep} of ${depFolder}, which ${folder}/DEPS "
                "does not allow. A folder links only the libraries of the folders its allow-list names; add the "
                "folder to ${folder}/DEPS if it is meant to use it.")
        endif()
    endforeach()
endfunction()

# The table that tools/qxbpm-layers reads beside the allow-lists: one line per source folder of
# QX_SOURCE_FOLDERS, in the order they are configured, with the libraries the folder builds and
# everything its targets link. It is written once every folder has been configured, so that each
# folder's list of links is complete.
function(qx_write_layer_manifest output)
    set(lines "# Written by cmake/QxLayers.cmake: folder | libraries | linked libraries, in the order configured.\n")
    foreach(folder IN LISTS QX_SOURCE_FOLDERS)
        set(libraries)
        set(links)
        if(EXISTS ${PROJECT_SOURCE_DIR}/${folder}/CMakeLists.txt)
            get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/${folder} PROPERTY BUILDSYSTEM_TARGETS)
            foreach(target IN LISTS targets)
                get_target_property(type ${target} TYPE)
                if(type STREQUAL "INTERFACE_LIBRARY")
                    list(APPEND libraries ${target})
                    get_target_property(used ${target} INTERFACE_LINK_LIBRARIES)
                else()
                    if(type MATCHES "LIBRARY$")
                        list(APPEND libraries ${target})
                    endif()
                    get_target_property(used ${target} LINK_LIBRARIES)
                endif()
                if(used)
                    list(APPEND links ${used})
                endif()
            endforeach()
        endif()
        list(REMOVE_DUPLICATES links)
        list(JOIN libraries " " librariesText)
        list(JOIN links " " linksText)
        string(APPEND lines "${folder} | ${librariesText} | ${linksText}\n")
    endforeach()
    file(WRITE ${output} "${lines}")
endfunction()
