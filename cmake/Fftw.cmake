# Single-precision FFTW as vexil_fftw. Where the system ships the static archive
# (Debian's libfftw3-dev does, position-independent), each of our binaries gets
# a private copy: no run-time dependency, and no planner, wisdom or clean-up
# shared with other plug-ins in the same host. Elsewhere the shared library.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VEXIL_FFTW REQUIRED IMPORTED_TARGET fftw3f)

option(VEXIL_FFTW_STATIC "Link FFTW statically when its archive is installed" ON)
find_library(VEXIL_FFTW_ARCHIVE NAMES libfftw3f.a HINTS ${VEXIL_FFTW_LIBRARY_DIRS} NO_CACHE)

add_library(vexil_fftw INTERFACE)
if(VEXIL_FFTW_STATIC AND VEXIL_FFTW_ARCHIVE)
    message(STATUS "FFTW: static, ${VEXIL_FFTW_ARCHIVE}")
    target_include_directories(vexil_fftw SYSTEM INTERFACE ${VEXIL_FFTW_INCLUDE_DIRS})
    target_link_libraries(vexil_fftw INTERFACE "${VEXIL_FFTW_ARCHIVE}" m)
else()
    message(STATUS "FFTW: shared")
    target_link_libraries(vexil_fftw INTERFACE PkgConfig::VEXIL_FFTW)
endif()

# The wisdom the plug-in plans from, embedded beside (not inside) the logo's resources.
juce_add_binary_data(vexil_fftw_wisdom
    NAMESPACE FftwWisdomData
    HEADER_NAME FftwWisdomData.h
    SOURCES ${PROJECT_SOURCE_DIR}/resources/fftw-wisdom.txt)
