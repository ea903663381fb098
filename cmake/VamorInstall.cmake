# `cmake --install build` puts the modules where Linux hosts look for them:
# ~/.vst3 and ~/.clap of the installing user.
set(VAMOR_VST3_DIR "$ENV{HOME}/.vst3" CACHE PATH "Where the VST3 bundle is installed")
set(VAMOR_CLAP_DIR "$ENV{HOME}/.clap" CACHE PATH "Where the CLAP module is installed")

install(DIRECTORY "${VAMOR_VST3_BUNDLE}" DESTINATION "${VAMOR_VST3_DIR}" USE_SOURCE_PERMISSIONS)

if(TARGET VAMOR_CLAP)
    install(FILES "$<TARGET_FILE:VAMOR_CLAP>" DESTINATION "${VAMOR_CLAP_DIR}")
    # The manual goes beside the CLAP module; the VST3 bundle carries its own copy.
    if(TARGET vamor_manual)
        install(FILES "${VAMOR_MANUAL_PDF}" DESTINATION "${VAMOR_CLAP_DIR}")
    endif()
endif()
