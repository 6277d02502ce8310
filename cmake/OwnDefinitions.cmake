# Preprocessor definitions for the project's own sources only. JUCE's module sources compile inside
# the plug-in target too, and a definition on their command line would make every one of them miss
# the shared compiler cache; the engine's switches (SIMD_NO_CLONES, SIMD_FLOAT4_SSE2) mean nothing to
# them. Append to AURALITH_OWN_DEFINITIONS before the targets exist; the top-level CMakeLists.txt
# applies the list once all of them do.

# Adds the definitions in AURALITH_OWN_DEFINITIONS to every source of the project (not generated,
# not from JUCE) in every target of `dir` and its subdirectories.
function(auralith_apply_own_definitions dir)
    if(NOT AURALITH_OWN_DEFINITIONS)
        return()
    endif()
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(sourceDir ${target} SOURCE_DIR)
        foreach(source IN LISTS sources)
            if(source MATCHES "\\$<")
                continue()
            endif()
            get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${sourceDir}")
            string(FIND "${path}" "${PROJECT_SOURCE_DIR}/" inProject)
            string(FIND "${path}" "${PROJECT_BINARY_DIR}/" inBuild)
            if(inProject EQUAL 0 AND NOT inBuild EQUAL 0)
                set_property(SOURCE "${path}" TARGET_DIRECTORY ${target}
                    APPEND PROPERTY COMPILE_DEFINITIONS ${AURALITH_OWN_DEFINITIONS})
            endif()
        endforeach()
    endforeach()
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        auralith_apply_own_definitions("${subdir}")
    endforeach()
endfunction()
