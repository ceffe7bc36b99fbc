# Every JUCE setting and the project's warning flags, in one interface target.
add_library(vexil_settings INTERFACE)

target_compile_definitions(vexil_settings INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

target_link_libraries(vexil_settings INTERFACE juce::juce_recommended_config_flags)

if(VEXIL_JUCE_IS_DEBIAN)
    target_link_libraries(vexil_settings INTERFACE PkgConfig::VEXIL_SYSTEM_CODECS)
endif()

# JUCE's own recommended warnings, which its headers pass cleanly.
add_library(vexil_warnings INTERFACE)
target_link_libraries(vexil_warnings INTERFACE juce::juce_recommended_warning_flags)
