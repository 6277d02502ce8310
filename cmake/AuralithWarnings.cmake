# Warning flags for the project's own code. JUCE's module sources compile inside the plug-in
# target too, so these are attached to our source files, not to whole targets that contain JUCE.
set(AURALITH_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wunused)
if(AURALITH_WARNINGS_AS_ERRORS)
    list(APPEND AURALITH_WARNING_FLAGS -Werror)
endif()

# Applies the warning flags to every target-owned source of `target`.
function(auralith_warnings target)
    target_compile_options(${target} PRIVATE ${AURALITH_WARNING_FLAGS})
endfunction()

# Applies the warning flags to the given source files only.
function(auralith_source_warnings)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${AURALITH_WARNING_FLAGS}")
endfunction()
