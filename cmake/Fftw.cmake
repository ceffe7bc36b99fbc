# Single-precision FFTW, linked at build time.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VEXIL_FFTW REQUIRED IMPORTED_TARGET fftw3f)
