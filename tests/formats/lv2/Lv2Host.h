#pragma once

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vexil::lv2test
{
// A minimal LV2 host over lilv: it loads one bundle, runs the plug-in block by
// block and keeps the parameter values the plug-in reports through patch:Set,
// as hosts such as Ardour and jalv see them.
class Lv2Host
{
public:
    // Loads the bundle, which must hold exactly one plug-in.
    explicit Lv2Host (const std::string& bundlePath);
    ~Lv2Host();

    const LilvPlugin* plugin() const { return plugin_; }
    LilvWorld* world() const { return world_; }
    const std::string& pluginUri() const { return pluginUri_; }

    // Symbol of each port with the given portProperty.
    std::vector<std::string> portsWithProperty (const char* propertyUri) const;
    // Each parameter the plug-in offers (by its id), with its lv2:default.
    std::map<std::string, float> parameterDefaults() const;
    // Each preset (URI and label) that applies to the plug-in.
    std::vector<std::pair<std::string, std::string>> presets() const;

    class Instance;
    std::unique_ptr<Instance> instantiate();

    LV2_URID map (const char* uri);
    std::string unmap (LV2_URID urid) const;
    const char* unmapToText (LV2_URID urid) const; // stays valid as long as the host
    LV2_URID_Map* uridMap() { return &map_; }
    LV2_URID_Unmap* uridUnmap() { return &unmap_; }

private:
    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
    std::string pluginUri_;
    std::deque<std::string> uris_; // URID - 1 indexes its URI; a deque keeps each in place
    LV2_URID_Map map_;
    LV2_URID_Unmap unmap_;
};

class Lv2Host::Instance
{
public:
    explicit Instance (Lv2Host& host);
    ~Instance();

    // Runs one block, sending a patch:Set for each of values (by parameter id)
    // first, and with askForAll a patch:Get for every value; returns the values
    // the plug-in reported during the block.
    std::map<std::string, float> run (const std::map<std::string, float>& values = {},
                                      bool askForAll = false);

    void restore (const LilvState& state);
    LilvState* save() const;

    static constexpr int blockSize = 256;

private:
    Lv2Host& host_;
    std::array<LV2_Options_Option, 2> options_ {};
    LV2_Feature mapFeature_ {}, unmapFeature_ {}, optionsFeature_ {};
    std::vector<const LV2_Feature*> features_;
    LilvInstance* instance_ = nullptr;
    std::vector<std::vector<float>> audio_;
    std::vector<float> controls_;
    std::vector<uint64_t> atomIn_, atomOut_; // 8-byte aligned, as atoms need
};
} // namespace vexil::lv2test
