# vexil_linux_only_option(NAME DOC): an option that is on when building for
# Linux and off by default for any other system (a toolchain for another one
# switches it off); it can still be set either way.
macro(vexil_linux_only_option name doc)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        option(${name} "${doc}" ON)
    else()
        option(${name} "${doc}" OFF)
    endif()
endmacro()
