#include "Cli.h"

#include <juce_events/juce_events.h>

#include <iostream>

// Windows hands main() its arguments in the ANSI code page, which cannot name
// every file; wmain() gets them as UTF-16, as the file system names them.
int wmain (int argc, wchar_t** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce; // the processor's parameter tree wants a message manager
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String (argv[i]));
    return vexil::cli::runCli (args, std::cout, std::cerr);
}
