# The built manual is a PDF with the product's typefaces and pictures in it, and
# every copy beside the modules is the current one.
# Usage: cmake -DPDF=<built pdf> -DCOPIES=<copy;copy> -P CheckManual.cmake

if(NOT EXISTS "${PDF}")
    message(FATAL_ERROR "no manual at ${PDF}")
endif()

file(READ "${PDF}" head LIMIT 5 HEX)
if(NOT head STREQUAL "255044462d") # %PDF-
    message(FATAL_ERROR "${PDF} is not a PDF")
endif()

# Font names and image dictionaries stay readable inside the compressed file.
file(STRINGS "${PDF}" barlow REGEX "/BaseFont /[A-Z]+\\+Barlow")
file(STRINGS "${PDF}" condensed REGEX "/BaseFont /[A-Z]+\\+Barlow-Condensed")
file(STRINGS "${PDF}" images REGEX "/Subtype /Image")
if(NOT barlow OR NOT condensed)
    message(FATAL_ERROR "the Barlow typefaces are not embedded in ${PDF}")
endif()
if(NOT images)
    message(FATAL_ERROR "the panel picture is missing from ${PDF}")
endif()

file(SHA256 "${PDF}" built)
foreach(copy IN LISTS COPIES)
    if(NOT EXISTS "${copy}")
        message(FATAL_ERROR "no manual at ${copy}")
    endif()
    file(SHA256 "${copy}" placed)
    if(NOT placed STREQUAL built)
        message(FATAL_ERROR "${copy} differs from the built manual")
    endif()
endforeach()
