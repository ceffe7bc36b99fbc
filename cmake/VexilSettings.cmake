# Every JUCE setting and the project's warning flags, in one interface target.
add_library(vexil_settings INTERFACE)

target_compile_definitions(vexil_settings INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

target_link_libraries(vexil_settings INTERFACE juce::juce_recommended_config_flags)

if(VEXIL_JUCE_IS_DEBIAN)
    target_link_libraries(vexil_settings INTERFACE PkgConfig::VEXIL_SYSTEM_CODECS)
endif()

# JUCE's own recommended warnings, which its headers pass cleanly. The project's
# scripts make them errors, so the build stays warning-free; other builds (another
# compiler, an upstream JUCE checkout) only see them.
option(VEXIL_WARNINGS_AS_ERRORS "Treat warnings in the project's own targets as errors" OFF)
add_library(vexil_warnings INTERFACE)
target_link_libraries(vexil_warnings INTERFACE juce::juce_recommended_warning_flags)
if(VEXIL_WARNINGS_AS_ERRORS)
    target_compile_options(vexil_warnings INTERFACE
        $<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-Werror> $<$<CXX_COMPILER_ID:MSVC>:/WX>)
endif()
