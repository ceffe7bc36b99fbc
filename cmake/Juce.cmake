# Finds JUCE 8: by default the tree that scripts/setup.sh unpacks from Debian's
# source package; an upstream checkout works the same way (-DVEXIL_JUCE_DIR=...).
set(VEXIL_JUCE_DIR "$ENV{HOME}/.cache/zk-vexil/juce-8.0.6"
    CACHE PATH "JUCE 8 source tree: Debian's unpacked juce source package or an upstream checkout")

if(NOT EXISTS "${VEXIL_JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR
        "No JUCE tree at '${VEXIL_JUCE_DIR}'. Run scripts/setup.sh, "
        "or pass -DVEXIL_JUCE_DIR=/path/to/JUCE for an upstream JUCE 8 checkout.")
endif()

# Debian strips JUCE's bundled zlib/png/jpeg/flac/ogg sources; its tree needs the system libraries.
if(EXISTS "${VEXIL_JUCE_DIR}/debian/patches/series")
    set(VEXIL_JUCE_IS_DEBIAN ON)
else()
    set(VEXIL_JUCE_IS_DEBIAN OFF)
endif()

add_subdirectory("${VEXIL_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
# JUCE clears PKG_CONFIG_LIBDIR when cross-building (for its native juceaide);
# the toolchain's target libraries are found through it again.
if(DEFINED VEXIL_PKG_CONFIG_LIBDIR)
    set(ENV{PKG_CONFIG_LIBDIR} "${VEXIL_PKG_CONFIG_LIBDIR}")
endif()

if(VEXIL_JUCE_IS_DEBIAN)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(VEXIL_SYSTEM_CODECS REQUIRED IMPORTED_TARGET zlib libpng libjpeg flac ogg vorbis vorbisenc vorbisfile)
endif()

# The VST3 interface headers and PreSonus's extensions ship inside JUCE.
set(VEXIL_VST3_HEADERS "${VEXIL_JUCE_DIR}/modules/juce_audio_processors/format_types")
