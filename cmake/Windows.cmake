# What the MinGW-w64 build (cmake/toolchains/mingw-w64.cmake) adds to every
# target. Included from the top level when building for Windows.

# JUCE names its system libraries with #pragma comment(lib), which GCC ignores
# (and says so for each, hence -Wno-unknown-pragmas): they are named at link
# time instead. Everything else is linked in statically (the C++ runtime and
# winpthreads too), so the binaries need only Windows' DLLs.
target_link_libraries(vexil_settings INTERFACE
    # Static archives in order of use: Vorbis's encoder and file layers, then Vorbis and Ogg.
    vorbis ogg
    d2d1 dwrite dxgi d3d11 dcomp dxguid windowscodecs
    ws2_32 wininet version shlwapi winmm imm32 dwmapi comctl32 comdlg32 shell32
    sapi ole32 oleaut32 uuid advapi32 user32 gdi32 kernel32 dbghelp opengl32 setupapi ksuser)
target_link_directories(vexil_settings INTERFACE "${VEXIL_WINDOWS_PREFIX}/lib")
# No link time in the PE headers, so a release built twice is the same bits.
target_link_options(vexil_settings INTERFACE -static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp)
# MinGW-w64 has no headers or libraries for Windows Media Format. Its
# math.h names M_PI in strict C++ only when asked, as glibc's always does for g++.
target_compile_definitions(vexil_settings INTERFACE JUCE_USE_WINDOWS_MEDIA_FORMAT=0 _USE_MATH_DEFINES)
target_compile_options(vexil_settings INTERFACE -Wno-unknown-pragmas)

# JUCE's VST3 manifest helper starts at wmain; it runs under Wine (the
# toolchain's emulator) after each link and writes moduleinfo.json.
function(vexil_windows_helpers)
    if(TARGET juce_vst3_helper)
        target_link_options(juce_vst3_helper PRIVATE -municode -static)
    endif()
endfunction()
