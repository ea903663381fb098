# The embedded resource sets: the seven typefaces, and the panel images, layout
# and logos that tools/artgen draws at build time. Both go through JUCE's own
# binary-data generator (juceaide), run as a build step so that its inputs may
# be produced by the build itself.

set(VAMOR_FONT_DIR "${CMAKE_SOURCE_DIR}/third_party/fonts/ttf" CACHE PATH
    "Folder with the Barlow font files (fetched by scripts/setup)")

set(vamor_font_files
    Barlow-Bold.ttf Barlow-Regular.ttf Barlow-SemiBold.ttf
    BarlowCondensed-Black.ttf BarlowCondensed-Bold.ttf
    BarlowCondensed-Regular.ttf BarlowCondensed-SemiBold.ttf)

set(vamor_font_paths)
foreach(font IN LISTS vamor_font_files)
    if(NOT EXISTS "${VAMOR_FONT_DIR}/${font}")
        message(FATAL_ERROR "${VAMOR_FONT_DIR}/${font} is missing: run scripts/setup first")
    endif()
    list(APPEND vamor_font_paths "${VAMOR_FONT_DIR}/${font}")
endforeach()

# vamor_binary_data(OUT_VAR NAMESPACE HEADER FOLDER FILES...): a juceaide run
# over FILES, in that order; OUT_VAR receives the generated sources.
function(vamor_binary_data out_var namespace header folder)
    set(inputs ${ARGN})
    list(LENGTH inputs count)
    file(MAKE_DIRECTORY "${folder}")

    set(list_file "${folder}/input_file_list")
    string(REPLACE ";" "\n" list_text "${inputs}")
    file(CONFIGURE OUTPUT "${list_file}" CONTENT "${list_text}\n" @ONLY)

    set(outputs "${folder}/${header}")
    foreach(i RANGE 1 ${count})
        list(APPEND outputs "${folder}/BinaryData${i}.cpp")
    endforeach()

    add_custom_command(OUTPUT ${outputs}
        COMMAND juce::juceaide binarydata "${namespace}" "${header}" "${folder}" "${list_file}"
        DEPENDS "${list_file}" ${inputs}
        COMMENT "Embedding ${namespace} (${count} files)"
        VERBATIM)
    set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()

set(vamor_generated "${CMAKE_BINARY_DIR}/generated")

vamor_binary_data(vamor_font_sources VamorFontData VamorFontData.h
    "${vamor_generated}/fonts" ${vamor_font_paths})

# The artwork generator and what it writes. The images are listed in plain byte
# order of their file names, then the layout document, then the logos.
add_subdirectory("${CMAKE_SOURCE_DIR}/tools/artgen" "${CMAKE_BINARY_DIR}/tools/artgen")

set(vamor_layout_file "${CMAKE_SOURCE_DIR}/resources/ui_layout.json")
set(vamor_art_dir "${vamor_generated}/art")
set(VAMOR_PREVIEW_DIR "${CMAKE_BINARY_DIR}/preview")

file(READ "${vamor_layout_file}" vamor_layout_json)
string(JSON vamor_part_count LENGTH "${vamor_layout_json}" parts)
math(EXPR vamor_last_part "${vamor_part_count} - 1")

set(vamor_pack_list) # file:frames, for the packing step
foreach(i RANGE ${vamor_last_part})
    string(JSON part MEMBER "${vamor_layout_json}" parts ${i})
    string(JSON kind GET "${vamor_layout_json}" parts ${part} kind)
    string(JSON frames GET "${vamor_layout_json}" parts ${part} frames)
    list(APPEND vamor_pack_list "${part}_1x.png:${frames}" "${part}_2x.png:${frames}")
    if(kind STREQUAL "knob")
        list(APPEND vamor_pack_list "${part}_shadow_1x.png:1" "${part}_shadow_2x.png:1")
    endif()
endforeach()
list(APPEND vamor_pack_list bg_1x.jpg:1 bg_2x.jpg:1)
list(TRANSFORM vamor_pack_list REPLACE ":[0-9]+$" "" OUTPUT_VARIABLE vamor_image_names)
list(SORT vamor_image_names COMPARE STRING)

set(vamor_logo_names
    monogram-amber.svg monogram-cream.svg monogram-dark.svg
    kest-horizontal-reversed.svg wordmark-cream.svg wordmark-dark.svg)

set(vamor_art_outputs)
foreach(name IN LISTS vamor_image_names vamor_logo_names)
    list(APPEND vamor_art_outputs "${vamor_art_dir}/${name}")
endforeach()

add_custom_command(OUTPUT ${vamor_art_outputs}
    BYPRODUCTS "${VAMOR_PREVIEW_DIR}/panel_preview_1x.png" "${VAMOR_PREVIEW_DIR}/panel_preview_2x.png"
    COMMAND vamor_artgen "${vamor_layout_file}" "${VAMOR_FONT_DIR}" "${vamor_art_dir}" "${VAMOR_PREVIEW_DIR}"
    DEPENDS vamor_artgen "${vamor_layout_file}" ${vamor_font_paths}
    COMMENT "Drawing the panel artwork"
    VERBATIM)

# The packing step: each image as the plug-in decodes it, its frames compressed
# one by one (tools/imagepack), so that the plug-in decodes a knob frame when
# it is shown instead of a whole strip through the PNG reader. The generator's
# PNG and JPEG files stay where they are, for review and for the tests that
# compare the packed pixels against them.
add_subdirectory("${CMAKE_SOURCE_DIR}/tools/imagepack" "${CMAKE_BINARY_DIR}/tools/imagepack")

set(vamor_packed_dir "${vamor_generated}/packed")
set(VAMOR_PACK_LEVEL 19 CACHE STRING "zstd level of the packed panel images")
set(vamor_packed_images)
foreach(name IN LISTS vamor_image_names)
    list(APPEND vamor_packed_images "${vamor_packed_dir}/${name}.vpix")
endforeach()

add_custom_command(OUTPUT ${vamor_packed_images}
    COMMAND vamor_imagepack "${vamor_art_dir}" "${vamor_packed_dir}" ${VAMOR_PACK_LEVEL} ${vamor_pack_list}
    DEPENDS vamor_imagepack ${vamor_art_outputs}
    COMMENT "Packing the panel images"
    VERBATIM)

set(vamor_ui_inputs ${vamor_packed_images})
list(APPEND vamor_ui_inputs "${vamor_layout_file}")
foreach(name IN LISTS vamor_logo_names)
    list(APPEND vamor_ui_inputs "${vamor_art_dir}/${name}")
endforeach()

vamor_binary_data(vamor_ui_sources VamorUiData VamorUiData.h
    "${vamor_generated}/ui" ${vamor_ui_inputs})

# juceaide declares its lookup functions twice; that is its code, not ours.
if(NOT MSVC)
    set_source_files_properties(${vamor_font_sources} ${vamor_ui_sources} PROPERTIES
        COMPILE_OPTIONS "-Wno-redundant-decls")
endif()

file(GLOB vamor_resource_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/*.cpp")
target_sources(VAMOR PRIVATE ${vamor_resource_sources} ${vamor_font_sources} ${vamor_ui_sources})
target_include_directories(VAMOR PRIVATE "${vamor_generated}/fonts" "${vamor_generated}/ui")

# Where the build keeps the resource inputs, for the tests that compare against them.
file(GENERATE OUTPUT "${vamor_generated}/ResourceBuildPaths.h" CONTENT
"#pragma once
#define VAMOR_ARTGEN_PATH \"$<TARGET_FILE:vamor_artgen>\"
#define VAMOR_LAYOUT_FILE \"${vamor_layout_file}\"
#define VAMOR_FONT_FOLDER \"${VAMOR_FONT_DIR}\"
#define VAMOR_ART_FOLDER \"${vamor_art_dir}\"
#define VAMOR_PACKED_FOLDER \"${vamor_packed_dir}\"
")
target_include_directories(VAMOR PUBLIC "${vamor_generated}")
