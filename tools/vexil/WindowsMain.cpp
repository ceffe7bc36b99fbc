#include "Cli.h"

#include <juce_events/juce_events.h>

#include <iostream>

#include <windows.h> // after JUCE's headers, which set NOMINMAX

// Windows hands main() its arguments in the ANSI code page, which cannot name
// every file; wmain() gets them as UTF-16, as the file system names them.
int wmain (int argc, wchar_t** argv)
{
    SetConsoleOutputCP (CP_UTF8);               // what vexil prints is UTF-8, file names among it
    const juce::ScopedJuceInitialiser_GUI juce; // the processor's parameter tree wants a message manager
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String (argv[i]));
    return vexil::cli::runCli (args, std::cout, std::cerr);
}
