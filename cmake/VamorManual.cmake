# The user manual: docs/manual/ (HTML and CSS) typeset to PDF by WeasyPrint with
# the embedded Barlow typefaces and the panel artwork, then placed where the
# plug-in looks for it: inside the VST3 bundle's Contents/Resources and beside
# VAMOR.clap. The PDF is rebuilt only when its sources or the artwork change.

option(VAMOR_BUILD_MANUAL "Build the PDF user manual" ON)
if(NOT VAMOR_BUILD_MANUAL)
    return()
endif()

find_program(VAMOR_WEASYPRINT weasyprint)
if(NOT VAMOR_WEASYPRINT)
    message(FATAL_ERROR "weasyprint is missing: run scripts/setup first, or configure with -DVAMOR_BUILD_MANUAL=OFF")
endif()

set(vamor_manual_source_dir "${CMAKE_SOURCE_DIR}/docs/manual")
set(vamor_manual_html "${vamor_manual_source_dir}/VAMOR-User-Manual.html")
set(vamor_manual_css "${vamor_manual_source_dir}/manual.css")
set(vamor_manual_dir "${CMAKE_BINARY_DIR}/manual")
set(VAMOR_MANUAL_PDF "${vamor_manual_dir}/VAMOR-User-Manual.pdf")

# Pictures the build draws anyway: the panel preview, the wordmark and the maker's logo.
set(vamor_manual_panel "${VAMOR_PREVIEW_DIR}/panel_preview_2x.png")
set(vamor_manual_wordmark "${vamor_art_dir}/wordmark-cream.svg")
set(vamor_manual_maker "${vamor_art_dir}/kest-horizontal-reversed.svg")

# Typefaces and pictures by absolute path, so the sources stay free of build paths.
# A space would end the address, so it is written escaped.
foreach(var VAMOR_FONT_DIR vamor_manual_wordmark vamor_manual_maker vamor_manual_panel)
    string(REPLACE " " "%20" ${var}_url "${${var}}")
endforeach()
file(CONFIGURE OUTPUT "${vamor_manual_dir}/assets.css" @ONLY CONTENT
"@font-face { font-family: \"Barlow\"; font-weight: 400; src: url(\"file://${VAMOR_FONT_DIR_url}/Barlow-Regular.ttf\"); }
@font-face { font-family: \"Barlow\"; font-weight: 600; src: url(\"file://${VAMOR_FONT_DIR_url}/Barlow-SemiBold.ttf\"); }
@font-face { font-family: \"Barlow\"; font-weight: 700; src: url(\"file://${VAMOR_FONT_DIR_url}/Barlow-Bold.ttf\"); }
@font-face { font-family: \"Barlow Condensed\"; font-weight: 400; src: url(\"file://${VAMOR_FONT_DIR_url}/BarlowCondensed-Regular.ttf\"); }
@font-face { font-family: \"Barlow Condensed\"; font-weight: 600; src: url(\"file://${VAMOR_FONT_DIR_url}/BarlowCondensed-SemiBold.ttf\"); }
@font-face { font-family: \"Barlow Condensed\"; font-weight: 700; src: url(\"file://${VAMOR_FONT_DIR_url}/BarlowCondensed-Bold.ttf\"); }
@font-face { font-family: \"Barlow Condensed\"; font-weight: 900; src: url(\"file://${VAMOR_FONT_DIR_url}/BarlowCondensed-Black.ttf\"); }
.cover .wordmark { background-image: url(\"file://${vamor_manual_wordmark_url}\"); }
.cover .maker { background-image: url(\"file://${vamor_manual_maker_url}\"); }
.cover .panel, .panel-figure { background-image: url(\"file://${vamor_manual_panel_url}\"); }
")

# A fixed date keeps the embedded font subsets, and so the whole PDF, the same
# from build to build; a packager's own SOURCE_DATE_EPOCH wins.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(vamor_manual_epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
    set(vamor_manual_epoch 1767225600)
endif()

add_custom_command(OUTPUT "${VAMOR_MANUAL_PDF}"
    COMMAND "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${vamor_manual_epoch}" PYTHONHASHSEED=0
            "${VAMOR_WEASYPRINT}" --quiet --stylesheet "${vamor_manual_dir}/assets.css"
            "${vamor_manual_html}" "${VAMOR_MANUAL_PDF}"
    DEPENDS "${vamor_manual_html}" "${vamor_manual_css}" "${vamor_manual_dir}/assets.css"
            "${vamor_manual_panel}" "${vamor_manual_wordmark}" "${vamor_manual_maker}"
    COMMENT "Typesetting the user manual"
    VERBATIM)

# Where the modules are built; only $<CONFIG> may vary, so these can be outputs.
set(vamor_manual_in_vst3 "${VAMOR_VST3_BUNDLE}/Contents/Resources/VAMOR-User-Manual.pdf")
set(vamor_manual_copies "${vamor_manual_in_vst3}")
set(vamor_manual_copy_commands
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${VAMOR_VST3_BUNDLE}/Contents/Resources"
    COMMAND "${CMAKE_COMMAND}" -E copy "${VAMOR_MANUAL_PDF}" "${vamor_manual_in_vst3}")
if(TARGET VAMOR_CLAP)
    get_target_property(vamor_clap_dir VAMOR_CLAP LIBRARY_OUTPUT_DIRECTORY)
    list(APPEND vamor_manual_copies "${vamor_clap_dir}/VAMOR-User-Manual.pdf")
    list(APPEND vamor_manual_copy_commands
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${vamor_clap_dir}"
        COMMAND "${CMAKE_COMMAND}" -E copy "${VAMOR_MANUAL_PDF}" "${vamor_clap_dir}/VAMOR-User-Manual.pdf")
endif()

add_custom_command(OUTPUT ${vamor_manual_copies}
    ${vamor_manual_copy_commands}
    DEPENDS "${VAMOR_MANUAL_PDF}"
    COMMENT "Placing the user manual beside the plug-in modules"
    VERBATIM)

add_custom_target(vamor_manual ALL DEPENDS ${vamor_manual_copies})
# The artwork comes from the resource step that the shared library drives; wait
# for it rather than running that step a second time.
add_dependencies(vamor_manual VAMOR)

if(VAMOR_BUILD_TESTS)
    add_test(NAME manual_placed
        COMMAND bash "${CMAKE_SOURCE_DIR}/tests/run-with-temp-home.sh"
                "${CMAKE_COMMAND}" "-DPDF=${VAMOR_MANUAL_PDF}" "-DCOPIES=${vamor_manual_copies}"
                -P "${CMAKE_SOURCE_DIR}/tests/manual/CheckManual.cmake")
endif()
