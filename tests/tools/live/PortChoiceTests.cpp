/*
 * Gives port expressions to PortChoice::parse and checks which names of a fixed list each of the
 * two channels gets. The expected lists are compared in order, so a changed order fails as well as
 * a wrong port. A second test sends an escaped name back through the parser, and the last expects
 * a CliError from texts that can match nothing.
 */
#include "common/CliError.h"
#include "live/PortChoice.h"

#include <gtest/gtest.h>

namespace
{
using vexil::cli::PortChoice;
using Ports = std::vector<std::string>;

struct ChoiceCase
{
    const char* what;
    const char* text;
    Ports first, second; // the ports chosen for each channel
};

TEST (PortChoice, GivesEachChannelItsPorts)
{
    // As a PipeWire desktop lists them: a browser with two streams, a sound card, a microphone.
    const Ports there { "Firefox:output_FL",    "Firefox:output_FR", "Firefox-01:output_FL",
                        "Firefox-01:output_FR", "card:capture_1",    "card:capture_2",
                        "card:capture_3",       "mic:capture_MONO",  "odd [name]:out" };
    // One pattern is dealt out client by client: the first match goes to channel 0, the second to
    // channel 1, and a lone match to both, so card:* leaves capture_3 out. With a comma, each side
    // serves its own channel and takes all its matches.
    const ChoiceCase cases[] = {
        { "one port feeds both", "card:capture_2", { "card:capture_2" }, { "card:capture_2" } },
        { "two ports, one each",
          "card:capture_1,card:capture_2",
          { "card:capture_1" },
          { "card:capture_2" } },
        { "a client's first two ports", "card:*", { "card:capture_1" }, { "card:capture_2" } },
        { "every matching client",
          "Firefox*:*",
          { "Firefox:output_FL", "Firefox-01:output_FL" },
          { "Firefox:output_FR", "Firefox-01:output_FR" } },
        { "a client's single port feeds both", "mic:*", { "mic:capture_MONO" }, { "mic:capture_MONO" } },
        { "a pattern each",
          "*:*_FL, card:capture_[3]",
          { "Firefox:output_FL", "Firefox-01:output_FL" },
          { "card:capture_3" } },
        { "nothing there yet", "Player:*", {}, {} },
        { "an escaped name", "odd \\[name\\]:out", { "odd [name]:out" }, { "odd [name]:out" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto chosen = PortChoice::parse ("--main", c.text).choose (there);
        EXPECT_EQ (chosen[0], c.first);
        EXPECT_EQ (chosen[1], c.second);
    }
}

TEST (PortChoice, ALiteralMatchesOnlyTheNameItEscapes)
{
    // Without escaping, [name] would stand for one letter, * for any run and ? for any character,
    // so the decoy "odd n*:outX" would match too.
    const auto name = std::string ("odd [name]*:out?");
    const auto choice = PortChoice::parse ("--main", PortChoice::literal (name));
    EXPECT_EQ (choice.choose ({ "odd n*:outX", name })[0], Ports { name });
}

TEST (PortChoice, RefusesWhatCanNeverNameAPort)
{
    // In order: no text, an empty second half, three parts, no colon, an unclosed bracket, and a
    // backslash with nothing after it.
    for (const char* text : { "", "a:b,", "a:b,c:d,e:f", "capture_1", "card:capture_[12", "card:capture_\\" })
    {
        SCOPED_TRACE (text);
        EXPECT_THROW (PortChoice::parse ("--main", text), vexil::cli::CliError);
    }
}
} // namespace
