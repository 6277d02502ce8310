# The plug-in target and its formats. Its shared code (the static library `AuralithReverb`) is what
# tests, benchmarks and tools link through `auralith_use_plugin_code`.

set(AURALITH_LV2_URI "https://orvane.com/plugins/auralith-reverb")
set(AURALITH_BUNDLE_ID "com.orvane.auralithreverb")

set(AURALITH_FORMATS LV2 VST3 Standalone)
if(AURALITH_AAX_SDK_DIR)
    juce_set_aax_sdk_path("${AURALITH_AAX_SDK_DIR}")
    list(APPEND AURALITH_FORMATS AAX)
endif()

juce_add_plugin(AuralithReverb
    PRODUCT_NAME "Auralith Reverb"
    PLUGIN_NAME "Auralith Reverb"
    DESCRIPTION "Auralith Reverb"
    VERSION "${PROJECT_VERSION}"
    COMPANY_NAME "Orvane"
    COMPANY_WEBSITE "https://orvane.com"
    BUNDLE_ID "${AURALITH_BUNDLE_ID}"
    AAX_IDENTIFIER "${AURALITH_BUNDLE_ID}"
    PLUGIN_MANUFACTURER_CODE Orvn
    PLUGIN_CODE Aurv
    FORMATS ${AURALITH_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    DISABLE_AAX_BYPASS FALSE
    DISABLE_AAX_MULTI_MONO FALSE
    # 0x2000 | 0x0040
    AAX_CATEGORY ePlugInCategory_Harmonic ePlugInCategory_Effect
    VST3_CATEGORIES Fx Reverb
    LV2URI "${AURALITH_LV2_URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB AURALITH_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/src/*.cpp"
    "${PROJECT_SOURCE_DIR}/src/dsp/*.cpp"
    "${PROJECT_SOURCE_DIR}/src/gui/*.cpp")
juce_generate_juce_header(AuralithReverb)
target_sources(AuralithReverb PRIVATE ${AURALITH_SOURCES})
auralith_source_warnings(${AURALITH_SOURCES})
target_include_directories(AuralithReverb PUBLIC "${PROJECT_SOURCE_DIR}/src")

target_compile_definitions(AuralithReverb
    PUBLIC
        # Debian's JUCE replaces a missing definition with the product name.
        JucePlugin_LV2URI="${AURALITH_LV2_URI}"
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_OGGVORBIS=0)

# Debian's JUCE uses the system FLAC library instead of its bundled copy.
find_package(PkgConfig REQUIRED)
pkg_check_modules(AURALITH_FLAC REQUIRED IMPORTED_TARGET flac)

target_link_libraries(AuralithReverb
    PRIVATE
        fv3
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_dsp
        juce::juce_gui_basics
        PkgConfig::AURALITH_FLAC
    PUBLIC
        auralith_simd
        juce::juce_recommended_config_flags)

if(AURALITH_LTO)
    target_link_libraries(AuralithReverb PUBLIC juce::juce_recommended_lto_flags)
endif()

# Corrects what JUCE 7 writes into the LV2 description (the reverb class, the choice parameters'
# scale points and more, see the script) once the bundle is written.
add_custom_command(TARGET AuralithReverb_LV2 POST_BUILD
    COMMAND "${CMAKE_COMMAND}"
        -D "BUNDLE=$<TARGET_FILE_DIR:AuralithReverb_LV2>"
        -P "${PROJECT_SOURCE_DIR}/cmake/Lv2Description.cmake"
    VERBATIM)

# Lets a console target (test, tool, benchmark) use the plug-in's code without compiling JUCE again.
function(auralith_use_plugin_code target)
    target_link_libraries(${target} PRIVATE AuralithReverb fv3)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:AuralithReverb,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:AuralithReverb,COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE
        $<TARGET_PROPERTY:AuralithReverb,COMPILE_OPTIONS>)
endfunction()
