# VEXIL_SANITIZE=address builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# VEXIL_SANITIZE=thread with ThreadSanitizer. Applies to everything, JUCE included.
set(VEXIL_SANITIZE "" CACHE STRING "Sanitizer build: empty, 'address' (ASan+UBSan) or 'thread' (TSan)")
set_property(CACHE VEXIL_SANITIZE PROPERTY STRINGS "" address thread)

if(VEXIL_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(VEXIL_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT VEXIL_SANITIZE STREQUAL "")
    message(FATAL_ERROR "VEXIL_SANITIZE must be empty, 'address' or 'thread', not '${VEXIL_SANITIZE}'")
endif()
