# Run at build time: cmake -DSOURCE=<dir> -DOUT=<header> -P WriteCommit.cmake
# Writes the commit the tree is built from (with "-modified" when tracked files
# differ from it) into OUT as VEXIL_COMMIT, touching OUT only when that changes.
# Where git cannot read the tree (a build root without git) the environment's
# VEXIL_COMMIT stands in; outside a checkout the commit is left empty.
set(commit "$ENV{VEXIL_COMMIT}")
find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE}" rev-parse --short=12 HEAD
        OUTPUT_VARIABLE head RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed)
        execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE}" status --porcelain --untracked-files=no
            OUTPUT_VARIABLE changes ERROR_QUIET)
        set(commit "${head}")
        if(changes)
            string(APPEND commit "-modified")
        endif()
    endif()
endif()

set(text "#pragma once\n#define VEXIL_COMMIT \"${commit}\"\n")
if(EXISTS "${OUT}")
    file(READ "${OUT}" before)
endif()
if(NOT before STREQUAL text)
    file(WRITE "${OUT}" "${text}")
endif()
