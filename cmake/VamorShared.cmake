# The plug-in's shared code: one static library with our sources (core/, kit/,
# editor/, resources/). The VST3 module, the CLAP module, the tools and every
# test link it, so our code compiles once and the tests exercise exactly what
# ships. The JUCE modules it runs on are built beside it (VamorJuce.cmake).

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
    NEEDS_CURL FALSE
    NEEDS_WEB_BROWSER FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

# Where the built VST3 bundle lies, for every program that loads it (host
# tests, tools' tests, benchmarks), the manual's copy inside it and install.
# Only $<CONFIG> varies, so a build step may also name it as an output.
get_target_property(vamor_artefacts_dir VAMOR LIBRARY_OUTPUT_DIRECTORY)
set(VAMOR_VST3_BUNDLE "${vamor_artefacts_dir}/VST3/VAMOR.vst3")

# Our sources are found by folder so that each area can grow without touching
# this file. Generated sources (resources) are added where they are produced.
file(GLOB_RECURSE VAMOR_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/core/*.cpp"
    "${CMAKE_SOURCE_DIR}/kit/*.cpp"
    "${CMAKE_SOURCE_DIR}/editor/*.cpp")
target_sources(VAMOR PRIVATE ${VAMOR_SOURCES})

target_include_directories(VAMOR PUBLIC "${CMAKE_SOURCE_DIR}")
# GCC and Clang note that the ABI for passing 32-byte vectors changes wherever
# the engine's eight-lane helpers are compiled for the baseline processor. They
# are always inlined, so no such vector is ever passed between functions built
# for different processors, and the note tells a reader nothing. GCC prints it
# whatever a #pragma says; only the flag stops it. Public: tests and benchmarks
# compile the engine's headers too.
target_compile_options(VAMOR PUBLIC $<$<CXX_COMPILER_ID:GNU,Clang>:-Wno-psabi>)
# Our code runs on one of the two builds of juce_audio_processors, chosen by
# the program being linked: the plug-in's, or the one with VST3 hosting for a
# program whose VAMOR_JUCE_HOSTING property is on (vamor_link_shared_code).
target_link_libraries(VAMOR PUBLIC
    vamor_juce
    $<IF:$<BOOL:$<TARGET_PROPERTY:VAMOR_JUCE_HOSTING>>,vamor_juce_processors_hosting,vamor_juce_processors>)

# Libraries our code calls directly, beside JUCE, are linked here.
# (PRIVATE: a static library still passes it on to every program's link.)
# The online services call libcurl and libcrypto themselves.
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(VAMOR PRIVATE CURL::libcurl OpenSSL::Crypto)
# The kit reads its typefaces with FreeType and finds the symbol face through
# fontconfig; the panel images are unpacked with zstd.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
target_link_libraries(VAMOR PRIVATE PkgConfig::FREETYPE PkgConfig::FONTCONFIG PkgConfig::ZSTD)

# vamor_link_shared_code(target [HOSTING]): our code, its headers and
# definitions for a program or library built on it (tests, tools, benchmarks,
# the CLAP layer). HOSTING: a program that also loads the built modules as a
# host does; it gets the host harness and the JUCE build with hosting.
function(vamor_link_shared_code target)
    cmake_parse_arguments(ARG "HOSTING" "" "" ${ARGN})
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:VAMOR,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:VAMOR,COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE VAMOR)
    if(ARG_HOSTING)
        set_property(TARGET ${target} PROPERTY VAMOR_JUCE_HOSTING ON)
        target_link_libraries(${target} PRIVATE vamor_host_harness)
    endif()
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
