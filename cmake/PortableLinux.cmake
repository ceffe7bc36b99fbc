# Toolchain of the release build (scripts/release.sh runs it inside a Debian 11
# root, so glibc 2.31 is the newest the binaries can ask for). Clang with libc++
# and libc++abi linked in statically: no C++ runtime, and so no GLIBCXX_ or
# CXXABI_ symbol versions, is needed on the user's machine. The root holds only
# the static archives of the libraries a desktop may lack, so linking them by name
# takes those; a group lets archives that need each other come in any order.
set(CMAKE_C_COMPILER clang-16)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++")

set(CMAKE_CXX_STANDARD_LIBRARIES "-Wl,-Bstatic -lc++ -lc++abi -Wl,-Bdynamic -lpthread -lm -ldl")
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-stdlib=libc++ -nostdlib++ -Wl,-z,relro,-z,now")
endforeach()

set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_CXX_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> -Wl,--start-group <LINK_LIBRARIES> -Wl,--end-group")
foreach(kind LIBRARY MODULE)
    set(CMAKE_CXX_CREATE_SHARED_${kind}
        "<CMAKE_CXX_COMPILER> <CMAKE_SHARED_${kind}_CXX_FLAGS> <LANGUAGE_COMPILE_FLAGS> <LINK_FLAGS> <CMAKE_SHARED_${kind}_CREATE_CXX_FLAGS> <SONAME_FLAG><TARGET_SONAME> -o <TARGET> <OBJECTS> -Wl,--start-group <LINK_LIBRARIES> -Wl,--end-group")
endforeach()
