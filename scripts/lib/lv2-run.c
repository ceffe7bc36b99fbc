// Runs one LV2 plug-in offline over raw 32-bit float audio, for the presets'
// reference compressor. lv2file crashes on plug-ins that need urid:map and
// atom ports, so this host gives them both.
//
// usage: lv2-run URI RATE IN.f32 INPUT-CHANNELS OUT.f32 [symbol=value ...]
// The audio inputs take IN's channels in port order, the outputs are written
// interleaved in port order; the latency the plug-in reports goes to stdout.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Loads the named plug-in through lilv, connects every port once to fixed buffers, then pushes the
// input through in blocks until it ends. Port setup sorts ports into audio, control and atom, and
// remembers their indices so the block loop can interleave and deinterleave in port order. Control
// values come from the plug-in's defaults unless a command-line argument overrides them, and stay
// put for the whole run. The plug-in and the host share one URI table, so both see the same number
// for the same URI. Every failure ends the process through one exit path.
enum
{
    kBlock = 512,
    kMaxPorts = 128,
    // Bytes per atom port, header included; a multiple of 8, because the buffers are declared as
    // 64-bit words.
    kAtomBytes = 8192,
    kMaxUris = 1024
};

// The URI at index i has the ID i + 1, so entries must never move or be removed while the plug-in
// runs.
static char* uris[kMaxUris];
static uint32_t uriCount = 0;

// Linear search, then append: a known URI gets its earlier ID back, a new one the next. The first
// URI mapped gets 1, since 0 is LV2's answer for failure, returned here when the table is full.
static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
{
    (void) handle;
    for (uint32_t i = 0; i < uriCount; ++i)
        if (strcmp (uris[i], uri) == 0)
            return i + 1;
    if (uriCount == kMaxUris)
        return 0;
    uris[uriCount] = strdup (uri);
    return ++uriCount;
}

// Does not return, so the checks that call it need no recovery path.
static void die (const char* message)
{
    fprintf (stderr, "lv2-run: %s\n", message);
    exit (1);
}

int main (int argc, char** argv)
{
    if (argc < 6)
        die ("usage: lv2-run URI RATE IN.f32 INPUT-CHANNELS OUT.f32 [symbol=value ...]");
    const double rate = atof (argv[2]);
    const int inChannels = atoi (argv[4]);

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);
    LilvNode* uri = lilv_new_uri (world, argv[1]);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    if (!plugin)
        die ("no such plug-in");

    // The table is global, so the handle can be null.
    LV2_URID_Map map = { NULL, mapUri };
    LV2_Feature mapFeature = { LV2_URID__map, &map };
    const LV2_Feature* features[] = { &mapFeature, NULL };
    LilvInstance* instance = lilv_plugin_instantiate (plugin, rate, features);
    if (!instance)
        die ("the plug-in did not instantiate");

    LilvNode* audioClass = lilv_new_uri (world, LILV_URI_AUDIO_PORT);
    LilvNode* controlClass = lilv_new_uri (world, LILV_URI_CONTROL_PORT);
    LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri (world, LILV_URI_INPUT_PORT);
    const uint32_t ports = lilv_plugin_get_num_ports (plugin);
    // The buffers below are indexed by port number, so this check has to come before any port is
    // connected.
    if (ports > kMaxPorts)
        die ("too many ports");

    static float controls[kMaxPorts];
    static float audio[kMaxPorts][kBlock];
    // 64-bit words give the atoms the 8-byte alignment LV2 asks for.
    static uint64_t atoms[kMaxPorts][kAtomBytes / 8];
    int audioIn[kMaxPorts], audioOut[kMaxPorts], nIn = 0, nOut = 0;
    int atomPort[kMaxPorts], nAtom = 0, latencyPort = -1;
    const LV2_URID sequenceType = mapUri (NULL, LV2_ATOM__Sequence);
    const LV2_URID chunkType = mapUri (NULL, LV2_ATOM__Chunk);

    for (uint32_t i = 0; i < ports; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        const int isInput = lilv_port_is_a (plugin, port, inputClass);
        const char* symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
        if (lilv_port_is_a (plugin, port, audioClass))
        {
            lilv_instance_connect_port (instance, i, audio[i]);
            if (isInput)
                audioIn[nIn++] = (int) i;
            else
                audioOut[nOut++] = (int) i;
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            LilvNode* def = NULL;
            lilv_port_get_range (plugin, port, &def, NULL, NULL);
            controls[i] = def ? lilv_node_as_float (def) : 0.0f;
            lilv_node_free (def);
            // Comparing lengths first makes the match exact: "ratio=4" sets "ratio" but not
            // "ratio2". When a symbol is given twice, the last one wins.
            for (int a = 6; a < argc; ++a)
            {
                const char* eq = strchr (argv[a], '=');
                if (eq && (size_t) (eq - argv[a]) == strlen (symbol) &&
                    strncmp (argv[a], symbol, strlen (symbol)) == 0)
                    controls[i] = (float) atof (eq + 1);
            }
            if (!isInput && strcmp (symbol, "out_latency") == 0)
                latencyPort = (int) i;
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            atomPort[nAtom++] = (int) i;
            lilv_instance_connect_port (instance, i, atoms[i]);
        }
        else
            lilv_instance_connect_port (instance, i, NULL);
    }
    if (nIn != inChannels)
        die ("the input's channel count is not the plug-in's number of audio inputs");

    FILE* in = fopen (argv[3], "rb");
    FILE* out = fopen (argv[5], "wb");
    if (!in || !out)
        die ("cannot open the input or the output");
    static float inFrames[kBlock * kMaxPorts], outFrames[kBlock * kMaxPorts];
    lilv_instance_activate (instance);
    size_t frames;
    // One item is a whole frame, so a trailing partial frame is dropped and the last block may be
    // shorter than kBlock.
    while ((frames = fread (inFrames, sizeof (float) * (size_t) nIn, kBlock, in)) > 0)
    {
        // With 4 inputs, channel 3 of frame 2 is read from index 2 * 4 + 3 = 11.
        for (int c = 0; c < nIn; ++c)
            for (size_t f = 0; f < frames; ++f)
                audio[audioIn[c]][f] = inFrames[f * (size_t) nIn + (size_t) c];
        // Inputs get an empty sequence, outputs room for the plug-in's events.
        for (int a = 0; a < nAtom; ++a)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, (uint32_t) atomPort[a]);
            // Headers are rewritten before every run because the plug-in replaces those of its
            // outputs.
            LV2_Atom_Sequence* seq = (LV2_Atom_Sequence*) atoms[atomPort[a]];
            if (lilv_port_is_a (plugin, port, inputClass))
            {
                // The size excludes the atom header, so the body alone means no events.
                seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
                seq->atom.type = sequenceType;
                seq->body.unit = 0;
                seq->body.pad = 0;
            }
            else
            {
                // For an output this states the capacity after the header: 8192 - 8 = 8184 bytes.
                seq->atom.size = kAtomBytes - sizeof (LV2_Atom);
                seq->atom.type = chunkType;
            }
        }
        lilv_instance_run (instance, (uint32_t) frames);
        for (int c = 0; c < nOut; ++c)
            for (size_t f = 0; f < frames; ++f)
                outFrames[f * (size_t) nOut + (size_t) c] = audio[audioOut[c]][f];
        // The output has as many frames as were read; the delay is neither trimmed nor flushed.
        if (fwrite (outFrames, sizeof (float) * (size_t) nOut, frames, out) != frames)
            die ("cannot write the output");
    }
    lilv_instance_deactivate (instance);
    // The value left by the last run, or 0 without an "out_latency" output.
    printf ("%d\n", latencyPort >= 0 ? (int) controls[latencyPort] : 0);
    fclose (in);
    // Closing flushes buffered samples, so a write error may only show here.
    if (fclose (out) != 0)
        die ("cannot write the output");
    lilv_instance_free (instance);
    lilv_world_free (world);
    return 0;
}
