# The JUCE modules, each compiled once:
# - vamor_juce: every module we use but juce_audio_processors;
# - vamor_juce_processors: juce_audio_processors as the plug-in runs it;
# - vamor_juce_processors_hosting: the same module with VST3 hosting, for the
#   test host harness and the render tool (tools/render) only, so neither
#   plug-in module carries hosting code.
# A program links our code (VAMOR) and exactly one of the two processor builds:
# vamor_link_shared_code picks the plug-in's, vamor_host_harness brings the
# hosting one. The JUCE builds take the plug-in's own definitions, as they did
# when they were compiled inside the plug-in's shared code.

# What every target that includes JUCE headers must see. Linking a JUCE module
# target would also compile the module's sources into that target, so the
# module flags are given here instead.
add_library(vamor_juce_interface INTERFACE)
set(vamor_juce_module_names
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_formats juce_audio_processors juce_dsp juce_cryptography)
foreach(module IN LISTS vamor_juce_module_names)
    target_compile_definitions(vamor_juce_interface INTERFACE JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
target_compile_definitions(vamor_juce_interface INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    LINUX=1
    $<IF:$<CONFIG:DEBUG>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>
    JUCE_WEB_BROWSER=0
    # The update check links libcurl itself; JUCE's own networking stays off curl.
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
target_include_directories(vamor_juce_interface INTERFACE "${JUCE_MODULES_DIR}")
target_link_libraries(vamor_juce_interface INTERFACE
    juce::juce_vst3_headers
    PNG::PNG
    JPEG::JPEG
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)
if(VAMOR_LTO AND CMAKE_BUILD_TYPE STREQUAL "Release")
    target_link_libraries(vamor_juce_interface INTERFACE juce::juce_recommended_lto_flags)
endif()

# The module sources come with the module targets, linked privately.
add_library(vamor_juce STATIC)
target_link_libraries(vamor_juce
    PRIVATE juce::juce_gui_extra juce::juce_audio_formats juce::juce_dsp juce::juce_cryptography
    PUBLIC vamor_juce_interface)
target_compile_definitions(vamor_juce PRIVATE $<TARGET_PROPERTY:VAMOR,COMPILE_DEFINITIONS>)
# GCC 12 takes the iterator that JUCE 7.0.5's ListenerList links into the list
# while it calls the listeners (and unlinks before it ends) for a dangling
# pointer, some seventy times in a build of the modules. The framework's code is
# not ours to mend, so its build alone is spared the warning; our code keeps it.
target_compile_options(vamor_juce PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)

# Test programs run the message loop until a condition holds, through
# MessageManager::runDispatchLoopUntil, which JUCE builds only with
# JUCE_MODAL_LOOPS_PERMITTED. Only the message manager's module is built with
# it, which adds that one function: everything else, our code and the plug-in
# wrappers included, keeps modal loops unavailable.
set_source_files_properties("${JUCE_MODULES_DIR}/juce_events/juce_events.cpp" PROPERTIES
    COMPILE_DEFINITIONS JUCE_MODAL_LOOPS_PERMITTED=1)

# juce_audio_processors, twice: its sources are taken from the module target
# (linking that would compile every module it depends on once more).
get_target_property(vamor_processors_sources juce::juce_audio_processors INTERFACE_SOURCES)
foreach(flavour IN ITEMS vamor_juce_processors vamor_juce_processors_hosting)
    add_library(${flavour} STATIC ${vamor_processors_sources})
    target_compile_definitions(${flavour} PRIVATE $<TARGET_PROPERTY:VAMOR,COMPILE_DEFINITIONS>)
    target_link_libraries(${flavour}
        PRIVATE juce::juce_lilv_headers juce::juce_ara_headers
        PUBLIC vamor_juce)
endforeach()
target_compile_definitions(vamor_juce_processors_hosting PUBLIC JUCE_PLUGINHOST_VST3=1)
