# VAMOR.clap: the project's own CLAP layer around the shared processor code.
# Built beside the VST3 module from the same static library.

add_library(VAMOR_CLAP MODULE
    "${CMAKE_SOURCE_DIR}/formats/clap/ClapEntry.cpp"
    "${CMAKE_SOURCE_DIR}/formats/clap/ClapMessageLoop.cpp"
    "${CMAKE_SOURCE_DIR}/formats/clap/ClapPluginInstance.cpp"
    "${CMAKE_SOURCE_DIR}/formats/clap/ClapStateIo.cpp")

vamor_link_shared_code(VAMOR_CLAP)

set_target_properties(VAMOR_CLAP PROPERTIES
    OUTPUT_NAME "VAMOR"
    PREFIX ""
    SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/VAMOR_artefacts/$<CONFIG>/CLAP")

if(UNIX AND NOT APPLE)
    # Only clap_entry leaves the module; every JUCE symbol stays private so a
    # host that contains JUCE itself can never bind to ours.
    set(VAMOR_CLAP_EXPORTS "${CMAKE_CURRENT_BINARY_DIR}/VamorClap.exports")
    file(WRITE "${VAMOR_CLAP_EXPORTS}" "{\n  global: clap_entry;\n  local: *;\n};\n")
    target_link_options(VAMOR_CLAP PRIVATE
        "-Wl,--no-undefined"
        "-Wl,--version-script=${VAMOR_CLAP_EXPORTS}")
    set_property(TARGET VAMOR_CLAP APPEND PROPERTY LINK_DEPENDS "${VAMOR_CLAP_EXPORTS}")
endif()
