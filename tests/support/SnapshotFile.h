#pragma once

#include <juce_graphics/juce_graphics.h>

#include <iostream>

// Writes image as a PNG at path (relative to the working folder), replacing any
// file there, and prints the path; on failure says so and returns false.
inline bool writeSnapshot (const juce::Image& image, const char* path)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream (image, out))
    {
        std::cerr << "cannot write " << path << "\n";
        return false;
    }
    std::cout << path << "\n";
    return true;
}
