/*
 * Drives a plug-in through the LV2 C interfaces and turns what it sends back into maps keyed by
 * parameter id. The host opens the bundle into a lilv world and answers metadata queries from it;
 * an instance connects its own buffers to the ports, sends parameter changes as an atom sequence
 * and reads the reply from another. Both sides number URIs through the host's table. An instance
 * keeps a reference to the host and hands the plug-in pointers into it, so the host must outlive
 * its instances.
 */
#include "Lv2Host.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vexil::lv2test
{
namespace
{
// Owns one lilv node and frees it at the end of the scope, also when an exception leaves it early.
// Copying is deleted because two owners would free the same node twice.
struct Node
{
    explicit Node (LilvNode* n)
        : node (n)
    {
    }
    ~Node() { lilv_node_free (node); }
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
    LilvNode* node;
};

// The handle is the host's own address, stored in map_ by the constructor, so a host must stay at
// that address while a plug-in can call back.
LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
{
    return static_cast<Lv2Host*> (handle)->map (uri);
}

const char* unmapUrid (LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    return static_cast<const Lv2Host*> (handle)->unmapToText (urid);
}

// The options array stores the address of this value, so it needs static storage rather than a
// local in the constructor.
constexpr int32_t maxBlockLength = Lv2Host::Instance::blockSize;
} // namespace

Lv2Host::Lv2Host (const std::string& bundlePath)
    : world_ (lilv_world_new())
    , map_ { this, mapUri }
    , unmap_ { this, unmapUrid }
{
    // The slash marks the path as a directory: lilv expects a bundle URI to end in one and
    // resolves the bundle's files against it.
    const Node bundle (lilv_new_file_uri (world_, nullptr, (bundlePath + "/").c_str()));
    lilv_world_load_bundle (world_, bundle.node);
    const auto* plugins = lilv_world_get_all_plugins (world_);
    if (lilv_plugins_size (plugins) != 1)
        throw std::runtime_error (bundlePath + " does not hold exactly one plug-in");
    plugin_ = lilv_plugins_get (plugins, lilv_plugins_begin (plugins));
    pluginUri_ = lilv_node_as_uri (lilv_plugin_get_uri (plugin_));
    lilv_plugin_get_num_ports (plugin_); // loads the plug-in's own data, which queries below need
}

Lv2Host::~Lv2Host()
{
    lilv_world_free (world_);
}

LV2_URID Lv2Host::map (const char* uri)
{
    // A linear search keeps the numbers stable: a URI seen before gets its old number, a new one
    // the next. The first is 1, because 0 is reserved in LV2 for no URID.
    const auto found = std::find (uris_.begin(), uris_.end(), uri);
    if (found != uris_.end())
        return (LV2_URID) (found - uris_.begin()) + 1;
    uris_.emplace_back (uri);
    return (LV2_URID) uris_.size();
}

std::string Lv2Host::unmap (LV2_URID urid) const
{
    const auto* text = unmapToText (urid);
    return text != nullptr ? text : "";
}

const char* Lv2Host::unmapToText (LV2_URID urid) const
{
    // Checking for 1 first matters, since 0 - 1 would wrap round to a huge index.
    return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1].c_str() : nullptr;
}

std::vector<std::string> Lv2Host::portsWithProperty (const char* propertyUri) const
{
    const Node property (lilv_new_uri (world_, propertyUri));
    std::vector<std::string> symbols;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin_); ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin_, i);
        if (lilv_port_has_property (plugin_, port, property.node))
            symbols.emplace_back (lilv_node_as_string (lilv_port_get_symbol (plugin_, port)));
    }
    return symbols;
}

std::map<std::string, float> Lv2Host::parameterDefaults() const
{
    const Node writable (lilv_new_uri (world_, LV2_PATCH__writable));
    const Node defaultValue (lilv_new_uri (world_, LV2_CORE__default));
    std::map<std::string, float> defaults;
    auto* parameters = lilv_world_find_nodes (world_, lilv_plugin_get_uri (plugin_), writable.node, nullptr);
    LILV_FOREACH (nodes, i, parameters)
    {
        const auto* parameter = lilv_nodes_get (parameters, i);
        const std::string uri = lilv_node_as_uri (parameter);
        const Node value (lilv_world_get (world_, parameter, defaultValue.node, nullptr));
        // Cuts the plug-in's URI and one separator off the front: with urn:x as the plug-in,
        // urn:x:amt becomes amt. A missing default is stored as NaN, which equals nothing, so a
        // comparison with reported values fails instead of passing as 0.
        defaults[uri.substr (pluginUri_.size() + 1)] =
            value.node != nullptr ? lilv_node_as_float (value.node) : std::nanf ("");
    }
    lilv_nodes_free (parameters);
    return defaults;
}

std::vector<std::pair<std::string, std::string>> Lv2Host::presets() const
{
    const Node presetClass (lilv_new_uri (world_, LV2_PRESETS__Preset));
    const Node label (lilv_new_uri (world_, LILV_NS_RDFS "label"));
    std::vector<std::pair<std::string, std::string>> found;
    auto* related = lilv_plugin_get_related (plugin_, presetClass.node);
    LILV_FOREACH (nodes, i, related)
    {
        const auto* preset = lilv_nodes_get (related, i);
        // A preset's own data usually sits in a file the bundle's manifest only points to, so it
        // has to be loaded before the label can be found.
        lilv_world_load_resource (world_, preset);
        const Node name (lilv_world_get (world_, preset, label.node, nullptr));
        found.emplace_back (lilv_node_as_uri (preset),
                            name.node != nullptr ? lilv_node_as_string (name.node) : "");
    }
    lilv_nodes_free (related);
    return found;
}

std::unique_ptr<Lv2Host::Instance> Lv2Host::instantiate()
{
    return std::make_unique<Instance> (*this);
}

// Builds the feature list, instantiates, connects the ports and only then activates. The features
// and options are members because the plug-in gets pointers to them and restore and save pass the
// same list again.
Lv2Host::Instance::Instance (Lv2Host& host)
    : host_ (host)
{
    static const LV2_Feature boundedBlockLength { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    options_[0] = { LV2_OPTIONS_INSTANCE,
                    0,
                    host.map (LV2_BUF_SIZE__maxBlockLength),
                    sizeof (int32_t),
                    host.map (LV2_ATOM__Int),
                    &maxBlockLength };
    // The zeroed entry ends the options array, as the null pointer ends the feature list.
    options_[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
    mapFeature_ = { LV2_URID__map, host.uridMap() };
    unmapFeature_ = { LV2_URID__unmap, host.uridUnmap() };
    optionsFeature_ = { LV2_OPTIONS__options, options_.data() };
    features_ = { &mapFeature_, &unmapFeature_, &optionsFeature_, &boundedBlockLength, nullptr };

    auto* plugin = host.plugin();
    instance_ = lilv_plugin_instantiate (plugin, 48000.0, features_.data());
    if (instance_ == nullptr)
        throw std::runtime_error ("the plug-in did not instantiate");

    const Node audioPort (lilv_new_uri (host.world(), LV2_CORE__AudioPort));
    const Node controlPort (lilv_new_uri (host.world(), LV2_CORE__ControlPort));
    const Node atomPort (lilv_new_uri (host.world(), LV2_ATOM__AtomPort));
    const Node inputPort (lilv_new_uri (host.world(), LV2_CORE__InputPort));

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    // All buffers get their full size before a port is connected; resizing one later would leave
    // the plug-in with a dangling pointer.
    audio_.resize (numPorts);
    controls_.resize (numPorts);
    atomIn_.assign (8192, 0);
    atomOut_.assign (8192, 0);
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool isInput = lilv_port_is_a (plugin, port, inputPort.node);
        if (lilv_port_is_a (plugin, port, audioPort.node))
        {
            audio_[i].assign (blockSize, 0.0f);
            lilv_instance_connect_port (instance_, i, audio_[i].data());
        }
        else if (lilv_port_is_a (plugin, port, controlPort.node))
        {
            LilvNode* defaultValue = nullptr;
            lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
            // A control port without a default starts at 0. The node from the range query belongs
            // to the caller, hence the free.
            controls_[i] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
            lilv_node_free (defaultValue);
            lilv_instance_connect_port (instance_, i, &controls_[i]);
        }
        else if (lilv_port_is_a (plugin, port, atomPort.node))
        {
            lilv_instance_connect_port (instance_, i, isInput ? atomIn_.data() : atomOut_.data());
        }
    }
    lilv_instance_activate (instance_);
}

Lv2Host::Instance::~Instance()
{
    lilv_instance_deactivate (instance_);
    lilv_instance_free (instance_);
}

std::map<std::string, float> Lv2Host::Instance::run (const std::map<std::string, float>& values,
                                                     bool askForAll)
{
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, host_.uridMap());
    // The forge counts bytes: 8192 words of 8 bytes make 65536.
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn_.data()), atomIn_.size() * 8);
    LV2_Atom_Forge_Frame sequence;
    // Starts again at the front of the buffer, so events from the previous block are not sent
    // twice.
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);
    for (const auto& [id, value] : values)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, host_.map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, host_.map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, host_.map ((host_.pluginUri() + ":" + id).c_str()));
        lv2_atom_forge_key (&forge, host_.map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &object);
    }
    if (askForAll)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, host_.map (LV2_PATCH__Get));
        lv2_atom_forge_pop (&forge, &object);
    }
    // Closes the sequence; its size covers every event only because each object was popped before
    // it.
    lv2_atom_forge_pop (&forge, &sequence);

    auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut_.data());
    // By LV2 convention an output atom port carries its capacity into the run as a Chunk, here
    // 65536 - 8 = 65528 bytes. This must be renewed for each block, because the plug-in overwrites
    // the header with its own sequence.
    out->atom.type = host_.map (LV2_ATOM__Chunk);
    out->atom.size = (uint32_t) (atomOut_.size() * 8 - sizeof (LV2_Atom));

    lilv_instance_run (instance_, blockSize);

    std::map<std::string, float> reported;
    const auto prefix = host_.pluginUri() + ":";
    // A type that is still Chunk means the plug-in wrote no sequence, so nothing was reported.
    if (out->atom.type != host_.map (LV2_ATOM__Sequence))
        return reported;
    LV2_ATOM_SEQUENCE_FOREACH (out, event)
    {
        if (event->body.type != host_.map (LV2_ATOM__Object))
            continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (object->body.otype != host_.map (LV2_PATCH__Set))
            continue;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        // Properties absent from the object leave their pointers null; the closing 0 ends the list
        // of keys.
        lv2_atom_object_get (object, host_.map (LV2_PATCH__property), &property, host_.map (LV2_PATCH__value),
                             &value, 0);
        if (property == nullptr || value == nullptr || property->type != host_.map (LV2_ATOM__URID) ||
            value->type != host_.map (LV2_ATOM__Float))
            continue;
        const auto uri = host_.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
        // Accepts only URIs that begin with the prefix. If a parameter is reported twice in one
        // block, the later value wins.
        if (uri.rfind (prefix, 0) == 0)
            reported[uri.substr (prefix.size())] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
    }
    return reported;
}

void Lv2Host::Instance::restore (const LilvState& state)
{
    // Without a callback for port values, only the state the plug-in restores itself is applied;
    // control ports keep their values.
    lilv_state_restore (&state, instance_, nullptr, nullptr, 0, features_.data());
}

LilvState* Lv2Host::Instance::save() const
{
    // The getter returns null for each port, so no port values enter the state, only what the
    // plug-in saves. The caller owns the result and must free it with lilv_state_free.
    return lilv_state_new_from_instance (
        host_.plugin(), instance_, host_.uridMap(), nullptr, nullptr, nullptr, nullptr,
        [] (const char*, void*, uint32_t*, uint32_t*) -> const void* { return nullptr; }, nullptr,
        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features_.data());
}
} // namespace vexil::lv2test
