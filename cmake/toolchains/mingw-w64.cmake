# Cross-builds for 64-bit Windows with Debian's MinGW-w64 GCC (posix threads, for
# std::thread), against trixie's MinGW-w64 headers and import libraries that
# scripts/setup-windows.sh unpacks into the cache (bookworm's lack what JUCE 8
# needs). Programs built here run under Wine, which CMake uses as the emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-gcc-ranlib-posix CACHE FILEPATH "")

if(DEFINED ENV{VEXIL_CACHE})
    set(vexil_cache "$ENV{VEXIL_CACHE}")
else()
    set(vexil_cache "$ENV{HOME}/.cache/zk-vexil")
endif()
set(VEXIL_MINGW_ROOT "${vexil_cache}/windows/mingw-w64" CACHE PATH "Unpacked trixie MinGW-w64 headers and CRT")
set(VEXIL_WINDOWS_PREFIX "${vexil_cache}/windows/prefix" CACHE PATH "Cross-built libraries")
# JUCE's copy with the project's MinGW-w64 changes (cmake/windows/juce-patches).
set(VEXIL_JUCE_DIR "${vexil_cache}/juce-8.0.6-windows" CACHE PATH "JUCE 8 tree patched for MinGW-w64")
set(sysroot "${VEXIL_MINGW_ROOT}/usr/${triple}")
if(NOT EXISTS "${sysroot}/include/d2d1_3.h")
    message(FATAL_ERROR "No MinGW-w64 headers in ${sysroot}: run scripts/setup-windows.sh")
endif()

# The compiler's own header folders, then trixie's MinGW-w64 headers in place of
# bookworm's: -nostdinc, as an -isystem in front would break libstdc++'s #include_next.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-libgcc-file-name
    OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(gcc_dir "${libgcc}" DIRECTORY)
set(c_includes "-isystem ${gcc_dir}/include -isystem ${gcc_dir}/include-fixed -isystem ${sysroot}/include")
set(cxx_includes "-isystem ${gcc_dir}/include/c++ -isystem ${gcc_dir}/include/c++/${triple} -isystem ${gcc_dir}/include/c++/backward ${c_includes}")
# MinGW GCC does not keep the stack 32-byte aligned for AVX spills (GCC bug 54412):
# the assembler turns aligned vector moves into unaligned ones, which never fault.
set(vector_moves "-Wa,-muse-unaligned-vector-move")
set(CMAKE_C_FLAGS_INIT "-nostdinc ${c_includes} ${vector_moves}")
set(CMAKE_CXX_FLAGS_INIT "-nostdinc ${cxx_includes} ${vector_moves}")
# Start files and import libraries from the same MinGW-w64 release as the headers.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-B${sysroot}/lib/ -L${sysroot}/lib")
endforeach()

set(CMAKE_FIND_ROOT_PATH "${VEXIL_WINDOWS_PREFIX}" "${sysroot}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(VEXIL_PKG_CONFIG_LIBDIR "${VEXIL_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_LIBDIR} "${VEXIL_PKG_CONFIG_LIBDIR}")
set(ENV{PKG_CONFIG_PATH} "")


# Wine runs the build's helpers (JUCE's VST3 manifest writer) and the tests, in
# a prefix of the cache's own rather than the user's ~/.wine.
find_program(VEXIL_WINE NAMES wine)
if(VEXIL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR env "WINEPREFIX=${vexil_cache}/windows/wine" WINEDEBUG=-all "${VEXIL_WINE}")
endif()
