#pragma once

#include <vector>

// How long the first preparation of a plug-in instance takes, per sample rate.
// Call before anything else in the process has planned a transform, so the
// first one pays for loading the wisdom as it would in a host.
struct FirstPreparation
{
    double rate;
    double milliseconds;
};

std::vector<FirstPreparation> measureFirstPreparations();
