#include "FactoryPresets.h"
#include "Lv2Host.h"
#include "ParameterTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <lv2/core/lv2.h>

#include <chrono>
#include <thread>

using namespace vexil;
using namespace vexil::lv2test;
using ::testing::ElementsAre;

namespace
{
struct StateDeleter
{
    void operator() (LilvState* s) const { lilv_state_free (s); }
};
using State = std::unique_ptr<LilvState, StateDeleter>;

class Lv2Bundle : public ::testing::Test
{
protected:
    Lv2Host host { VEXIL_LV2_BUNDLE };
    const std::map<std::string, float> defaults = host.parameterDefaults();

    // What a host shows after restoring state into a fresh, running instance.
    std::map<std::string, float> valuesAfterRestoring (const LilvState& state)
    {
        auto instance = host.instantiate();
        instance->run();
        instance->restore (state);
        return instance->run();
    }

    // Runs the instance as a host would, block after block in real time, for up
    // to two seconds or until every parameter has been reported.
    std::map<std::string, float> valuesReportedWhileRunning (Lv2Host::Instance& instance) const
    {
        std::map<std::string, float> seen;
        for (int i = 0; i < 400 && seen.size() < defaults.size(); ++i)
        {
            for (const auto& [id, value] : instance.run())
                seen[id] = value;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return seen;
    }

    std::map<std::string, float> defaultsWith (const std::map<std::string, float>& changes) const
    {
        auto values = defaults;
        for (const auto& [id, value] : changes)
            values[id] = value;
        return values;
    }
};
} // namespace

// What a host's plug-in browser shows: the category, the maintainer's address
// (none rather than the bundle's path) and the version the project builds.
TEST_F (Lv2Bundle, DescribesItselfAsHostsListIt)
{
    // Hosts file it under the class lilv finds among its types (lv2info shows it);
    // this world holds no class hierarchy, so ask for the type itself.
    LilvNode* type = lilv_new_uri (host.world(), LILV_NS_RDF "type");
    LilvNode* dynamics = lilv_new_uri (host.world(), LV2_CORE__DynamicsPlugin);
    EXPECT_TRUE (lilv_world_ask (host.world(), lilv_plugin_get_uri (host.plugin()), type, dynamics));
    lilv_node_free (dynamics);
    lilv_node_free (type);

    LilvNode* email = lilv_plugin_get_author_email (host.plugin());
    EXPECT_EQ (email, nullptr) << lilv_node_as_string (email);
    lilv_node_free (email);

    const auto versionPart = [this] (const char* predicate)
    {
        LilvNode* property = lilv_new_uri (host.world(), predicate);
        LilvNodes* values = lilv_plugin_get_value (host.plugin(), property);
        lilv_node_free (property);
        const int value =
            lilv_nodes_size (values) == 1 ? lilv_node_as_int (lilv_nodes_get_first (values)) : -1;
        lilv_nodes_free (values);
        return value;
    };
    EXPECT_EQ (versionPart (LV2_CORE__minorVersion), VEXIL_VERSION_MINOR);
    EXPECT_EQ (versionPart (LV2_CORE__microVersion), VEXIL_VERSION_PATCH);
}

TEST_F (Lv2Bundle, MarksBothSidechainPortsAndNoOther)
{
    EXPECT_THAT (host.portsWithProperty (LV2_CORE_PREFIX "isSideChain"),
                 ElementsAre ("audio_in_3", "audio_in_4"));
}

TEST_F (Lv2Bundle, ReportsEveryDefaultOnceRunning)
{
    ASSERT_EQ (defaults.size(), 10u);
    auto instance = host.instantiate();
    EXPECT_EQ (instance->run(), defaults);
}

// Some hosts run a new instance once, to measure its latency, before they read
// what it sends (Ardour does); the values must reach them all the same.
TEST_F (Lv2Bundle, ReportsTheValuesAgainWhenTheFirstRunsGoUnread)
{
    auto fresh = host.instantiate();
    fresh->run();
    EXPECT_EQ (valuesReportedWhileRunning (*fresh), defaults);

    auto restored = host.instantiate();
    restored->run ({ { idOf (Param::amt), 12.0f } });
    const State saved (restored->save());
    restored->restore (*saved);
    restored->run();
    EXPECT_EQ (valuesReportedWhileRunning (*restored), defaultsWith ({ { idOf (Param::amt), 12.0f } }));
}

// A host that asks later (a generic UI opening, say) gets every value in reply.
TEST_F (Lv2Bundle, AnswersAHostsRequestForEveryValue)
{
    auto instance = host.instantiate();
    instance->run ({ { idOf (Param::amt), 12.0f } });
    // a second of audio in real time: the announcements after preparing are over
    for (int i = 0; i < 200; ++i)
    {
        instance->run();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    ASSERT_TRUE (instance->run().empty());

    std::map<std::string, float> reply;
    auto nextBlock = instance->run ({}, true);
    for (int i = 0; i < 400 && reply.size() < defaults.size(); ++i)
    {
        for (const auto& [id, value] : nextBlock)
            reply[id] = value;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        nextBlock = instance->run();
    }
    EXPECT_EQ (reply, defaultsWith ({ { idOf (Param::amt), 12.0f } }));
}

// A reopened session: the saved state goes through its text form into a new instance.
TEST_F (Lv2Bundle, ReportsEveryValueAfterRestoringASavedState)
{
    auto first = host.instantiate();
    first->run();
    first->run ({ { idOf (Param::amt), 12.0f } });
    const State saved (first->save());
    ASSERT_NE (saved, nullptr);

    char* text = lilv_state_to_string (host.world(), host.uridMap(), host.uridUnmap(), saved.get(),
                                       "urn:vexil:session", nullptr);
    ASSERT_NE (text, nullptr);
    const State reopened (lilv_state_new_from_string (host.world(), host.uridMap(), text));
    lilv_free (text);
    ASSERT_NE (reopened, nullptr);

    EXPECT_EQ (valuesAfterRestoring (*reopened), defaultsWith ({ { idOf (Param::amt), 12.0f } }));
}

TEST_F (Lv2Bundle, EveryPresetSetsItsValuesAndEveryFactoryPresetIsListed)
{
    std::vector<std::string> listed;
    for (const auto& listedPreset : host.presets())
    {
        const auto& [uri, label] = listedPreset;
        const std::string& name = label; // a lambda may not capture a structured binding (C++17)
        SCOPED_TRACE (label);
        const auto* preset = std::find_if (kFactoryPresets.begin(), kFactoryPresets.end(),
                                           [&name] (const FactoryPreset& p) { return p.name == name; });
        ASSERT_NE (preset, kFactoryPresets.end()) << "a preset that is not in the factory table";
        listed.push_back (label);

        std::map<std::string, float> expected;
        for (const auto& [param, value] : preset->values)
            expected[idOf (param)] = value;

        LilvNode* node = lilv_new_uri (host.world(), uri.c_str());
        const State state (lilv_state_new_from_world (host.world(), host.uridMap(), node));
        lilv_node_free (node);
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (valuesAfterRestoring (*state), defaultsWith (expected));
    }
    EXPECT_EQ (listed.size(), kFactoryPresets.size());
}
