// For programs that use the signal path without linking any of JUCE's compiled
// modules (the OBS module, the signal path's own tests): it uses JUCE's header
// code only, and JUCE's headers ask every program for one symbol of its core
// module, a guard that all units agree on debug or release. It is defined here,
// for whichever the build is.
#include <juce_core/juce_core.h>

namespace juce
{
#if JUCE_DEBUG
this_will_fail_to_link_if_some_of_your_compile_units_are_built_in_debug_mode::
    this_will_fail_to_link_if_some_of_your_compile_units_are_built_in_debug_mode() noexcept
{
}
#else
this_will_fail_to_link_if_some_of_your_compile_units_are_built_in_release_mode::
    this_will_fail_to_link_if_some_of_your_compile_units_are_built_in_release_mode() noexcept
{
}
#endif
} // namespace juce
