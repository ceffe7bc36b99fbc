#pragma once

#include "SpawnedProgram.h"

#include <jack/jack.h>

#include <filesystem>
#include <memory>
#include <string>

// A private audio server with no sound card, under a name no other test uses,
// since tests run in parallel; it stops with the object. Which server is the
// test process's: jackd with its dummy driver, or, when the process runs
// through pw-jack (PipeWire's libjack) with VEXIL_TEST_SERVER=pipewire, a
// PipeWire daemon with a dummy driver node and no session manager.
class PrivateServer final
{
public:
    explicit PrivateServer (int period, int sampleRate = 48000);
    ~PrivateServer();

    PrivateServer (const PrivateServer&) = delete;
    PrivateServer& operator= (const PrivateServer&) = delete;

    static bool isPipeWire();
    const std::string& getName() const { return name; }

    // What a program needs in its environment to use this server and never start another.
    std::vector<std::string> environment() const;

    // A client on this server, or null (with JACK's status in status, if given).
    jack_client_t* openClient (const char* clientName, jack_status_t* status = nullptr) const;

    // Changes the period while clients run, as another program asking for
    // another latency does.
    void setPeriod (int frames);
    // Changes the sample rate: PipeWire's graph changes it under its clients;
    // jackd cannot, so it is started again at the new rate.
    void setRate (int sampleRate);

    // PipeWire: names the default output device, as a session manager does
    // in the "default" metadata; with an empty name, names none.
    void setDefaultOutput (const std::string& nodeName);

    void stop();
    void start();

private:
    void startJackd();
    void startPipeWire();
    void waitUntilUp();
    void runTool (const std::vector<std::string>& arguments) const;

    std::string name;
    int period, rate;
    std::filesystem::path config;
    std::unique_ptr<SpawnedProgram> daemon;
};
