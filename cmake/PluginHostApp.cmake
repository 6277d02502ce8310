# A console program that hosts LV2 and VST3 plug-ins through JUCE's own plug-in hosting (the measuring
# host, the hosted-format tests, the install check). One configuration for all of them, so that they
# see plug-ins alike.
function(auralith_plugin_host_app target)
    juce_add_console_app(${target} PRODUCT_NAME "${target}")
    target_compile_definitions(${target} PRIVATE
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_FLAC=0)
endfunction()
