# The plug-in's shared code: one static library with our sources and the JUCE
# modules. The VST3 module, the CLAP module, the tools and every test link it,
# so nothing compiles twice and the tests exercise exactly what ships.

juce_add_plugin(VAMOR
    PRODUCT_NAME "VAMOR"
    COMPANY_NAME "Kest DSP"
    COMPANY_WEBSITE ""
    COMPANY_EMAIL ""
    DESCRIPTION "VCA Slam Compressor"
    VERSION 1.1.3
    PLUGIN_MANUFACTURER_CODE Kstd
    PLUGIN_CODE Vm27
    FORMATS VST3
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Fx Dynamics
    NEEDS_CURL TRUE
    NEEDS_WEB_BROWSER FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

# Our sources are found by folder so that each area can grow without touching
# this file. Generated sources (resources) are added where they are produced.
file(GLOB_RECURSE VAMOR_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/core/*.cpp"
    "${CMAKE_SOURCE_DIR}/kit/*.cpp"
    "${CMAKE_SOURCE_DIR}/editor/*.cpp")
target_sources(VAMOR PRIVATE ${VAMOR_SOURCES})

target_include_directories(VAMOR PUBLIC "${CMAKE_SOURCE_DIR}")

target_compile_definitions(VAMOR PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_link_libraries(VAMOR
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_dsp
        juce::juce_gui_extra
        juce::juce_cryptography
    PUBLIC
        PNG::PNG
        JPEG::JPEG
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# The online services call libcurl and libcrypto themselves.
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(VAMOR PRIVATE CURL::libcurl OpenSSL::Crypto)

if(VAMOR_LTO AND CMAKE_BUILD_TYPE STREQUAL "Release")
    target_link_libraries(VAMOR PUBLIC juce::juce_recommended_lto_flags)
endif()

# Test programs run the message loop until a condition holds, through
# MessageManager::runDispatchLoopUntil, which JUCE builds only with
# JUCE_MODAL_LOOPS_PERMITTED. Only the message manager's own file is built
# with it: everything else, our code included, keeps modal loops unavailable.
set_source_files_properties("${JUCE_MODULES_DIR}/juce_events/juce_events.cpp" PROPERTIES
    COMPILE_DEFINITIONS JUCE_MODAL_LOOPS_PERMITTED=1)

# Executables built on the shared code (tests, tools, benchmarks) see the same
# headers and definitions as the plug-in modules.
function(vamor_link_shared_code target)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:VAMOR,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:VAMOR,COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE VAMOR)
endfunction()

# JUCE 7.0.5's VST3 client copies each bus's channel map (a std::vector) on
# every process call, so it allocates on the audio thread. The client includes
# that header with angle brackets, so a corrected copy placed first on the
# module's include path takes its place. It is made from the installed header
# at configure time; a JUCE without that line needs no correction.
set(vamor_vst3_common "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")
file(READ "${vamor_vst3_common}" vamor_vst3_common_text)
string(FIND "${vamor_vst3_common_text}" "const auto mapping = map[busIndex];" vamor_copy_at)
if(vamor_copy_at GREATER -1)
    string(REPLACE "const auto mapping = map[busIndex];" "const auto& mapping = map[busIndex];"
        vamor_vst3_common_text "${vamor_vst3_common_text}")
    set(vamor_patched_dir "${CMAKE_BINARY_DIR}/juce_corrected")
    file(WRITE "${vamor_patched_dir}/juce_audio_processors/format_types/juce_VST3Common.h" "${vamor_vst3_common_text}")
    target_include_directories(VAMOR_VST3 BEFORE PRIVATE "${vamor_patched_dir}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${vamor_vst3_common}")
