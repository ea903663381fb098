# VAMOR.clap: the project's own CLAP layer around the shared processor code.
# The layer is one static library, linked by the module and by the tests that
# run it inside their own process; the module adds only its entry point.

file(GLOB vamor_clap_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/formats/clap/*.cpp")
list(REMOVE_ITEM vamor_clap_sources "${CMAKE_SOURCE_DIR}/formats/clap/ClapEntry.cpp")
add_library(vamor_clap STATIC ${vamor_clap_sources})
vamor_link_shared_code(vamor_clap)

add_library(VAMOR_CLAP MODULE "${CMAKE_SOURCE_DIR}/formats/clap/ClapEntry.cpp")
vamor_link_shared_code(VAMOR_CLAP)
target_link_libraries(VAMOR_CLAP PRIVATE vamor_clap)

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
