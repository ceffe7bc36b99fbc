# VEXIL_SANITIZE=address builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# VEXIL_SANITIZE=thread with ThreadSanitizer. Applies to everything, JUCE included.
# VEXIL_BUILD_FUZZERS (Clang only) adds libFuzzer's coverage instrumentation to
# everything and builds the fuzz targets.
set(VEXIL_SANITIZE "" CACHE STRING "Sanitizer build: empty, 'address' (ASan+UBSan) or 'thread' (TSan)")
set_property(CACHE VEXIL_SANITIZE PROPERTY STRINGS "" address thread)
option(VEXIL_BUILD_FUZZERS "Build the libFuzzer targets (Clang)" OFF)

if(VEXIL_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(VEXIL_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread)
    add_link_options(-fsanitize=thread)
elseif(NOT VEXIL_SANITIZE STREQUAL "")
    message(FATAL_ERROR "VEXIL_SANITIZE must be empty, 'address' or 'thread', not '${VEXIL_SANITIZE}'")
endif()

if(VEXIL_SANITIZE)
    # Readable stacks at a fraction of the compile time of a full debug build.
    # LLVM's linker: the system linker takes many minutes on the instrumented bundles.
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        add_compile_options(-O1 -gline-tables-only -fno-omit-frame-pointer)
        add_link_options(-fuse-ld=lld)
    else()
        add_compile_options(-O1 -g1 -fno-omit-frame-pointer)
    endif()
endif()

if(VEXIL_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VEXIL_BUILD_FUZZERS needs Clang (libFuzzer)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Under the sanitizers JUCE's own module units are compiled without optimisation:
# still instrumented, at well under half the compile time, which is most of a
# sanitizer build's time. Our code keeps -O1. Called once every folder is added.
function(vexil_unoptimised_juce_under_sanitizers)
    if(NOT VEXIL_SANITIZE)
        return()
    endif()
    file(GLOB units "${VEXIL_JUCE_DIR}/modules/juce_*/juce_*.cpp")
    set(folders "${CMAKE_SOURCE_DIR}")
    set(pending "${CMAKE_SOURCE_DIR}")
    while(pending)
        list(POP_FRONT pending folder)
        get_property(children DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${children})
        list(APPEND pending ${children})
    endwhile()
    set_property(SOURCE ${units} DIRECTORY ${folders} APPEND PROPERTY COMPILE_OPTIONS -O0)
endfunction()
