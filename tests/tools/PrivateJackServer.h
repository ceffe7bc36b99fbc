#pragma once

#include "SpawnedProgram.h"

#include <jack/jack.h>

#include <memory>
#include <string>

// A jackd with the dummy driver (no sound card) under a name no other test
// uses, since tests run in parallel; it stops with the object.
class PrivateJackServer final
{
public:
    explicit PrivateJackServer (int period, int sampleRate = 48000);
    ~PrivateJackServer();

    PrivateJackServer (const PrivateJackServer&) = delete;
    PrivateJackServer& operator= (const PrivateJackServer&) = delete;

    const std::string& getName() const { return name; }

    // What a program needs in its environment to use this server and never start another.
    std::vector<std::string> environment() const;

    // A client on this server, or null.
    jack_client_t* openClient (const char* clientName) const;

private:
    std::string name;
    std::unique_ptr<SpawnedProgram> jackd;
};
