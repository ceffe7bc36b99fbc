/* obs_module [MODULE DATA]
 *
 * Loads the OBS module into libobs as OBS Studio does: starts libobs with audio
 * only (on the X display DISPLAY names, which libobs asks for its hotkeys), opens
 * MODULE with its DATA folder, or, without arguments, every module installed
 * where libobs itself looks; then creates the module's filter and asks for its
 * properties, and shuts libobs down with nothing it allocated left over.
 * scripts/check-release.sh builds it in the Debian 11 root against bullseye's
 * libobs (OBS 26.1) and runs it against each OBS it checks; functions newer
 * libobs has and 26.1 lacks are looked up at run time. */
#define _GNU_SOURCE /* RTLD_DEFAULT */
#include <dlfcn.h>
#include <obs.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <util/bmem.h>

void* XOpenDisplay (const char* name);
int XCloseDisplay (void* display);

static const char* const filter_id = "zk_vexil_filter";

/* libobs' warnings and errors only, not its account of every step. */
static void log_warnings (int level, const char* format, va_list args, void* unused)
{
    (void) unused;
    if (level > LOG_WARNING)
        return;
    fputs ("obs_module: libobs: ", stderr);
    vfprintf (stderr, format, args);
    fputc ('\n', stderr);
}

static int check_filter (void)
{
    const char* shown = obs_source_get_display_name (filter_id);
    if (shown == NULL || strcmp (shown, "ZK Vexil (spectral ducker)") != 0)
    {
        fprintf (stderr, "obs_module: the filter is shown as \"%s\", so its locale text was not found\n",
                 shown ? shown : "(no such source type)");
        return 1;
    }
    obs_source_t* filter = obs_source_create (filter_id, "ZK Vexil", NULL, NULL);
    if (filter == NULL)
    {
        fprintf (stderr, "obs_module: libobs could not create the filter\n");
        return 1;
    }
    obs_properties_t* properties = obs_source_properties (filter);
    int count = 0;
    size_t presets = 0;
    bool sidechain = false;
    for (obs_property_t* property = obs_properties_first (properties); property != NULL; obs_property_next (&property))
    {
        ++count;
        if (strcmp (obs_property_name (property), "preset") == 0)
            presets = obs_property_list_item_count (property);
        sidechain = sidechain || strcmp (obs_property_name (property), "sidechain_source") == 0;
    }
    obs_properties_destroy (properties);
    obs_source_release (filter);
    printf ("libobs %s: %s with %d properties, %zu preset entries%s\n", obs_get_version_string(), shown, count,
            presets, sidechain ? ", a sidechain source" : "");
    return (count > 0 && presets > 0 && sidechain) ? 0 : 1;
}

int main (int argc, char** argv)
{
    if (argc != 1 && argc != 3)
    {
        fprintf (stderr, "usage: obs_module [MODULE DATA]\n");
        return 2;
    }
    base_set_log_handler (log_warnings, NULL);
    void* display = XOpenDisplay (NULL);
    if (display == NULL)
    {
        fprintf (stderr, "obs_module: no X display\n");
        return 1;
    }
    /* OBS 27 and later take the display from their host; 26 opens its own. */
    void (*set_display) (void*) = (void (*) (void*)) dlsym (RTLD_DEFAULT, "obs_set_nix_platform_display");
    if (set_display != NULL)
        set_display (display);
    if (!obs_startup ("en-US", NULL, NULL))
    {
        fprintf (stderr, "obs_module: libobs would not start\n");
        return 1;
    }
    const struct obs_audio_info audio = { 48000, SPEAKERS_STEREO };
    int status = 1;
    obs_module_t* module = NULL;
    int opened = MODULE_SUCCESS;
    if (!obs_reset_audio (&audio))
        fprintf (stderr, "obs_module: libobs would not start its audio\n");
    else if (argc == 1)
    {
        obs_load_all_modules();
        status = check_filter();
    }
    else if ((opened = obs_open_module (&module, argv[1], argv[2])) != MODULE_SUCCESS)
        fprintf (stderr, "obs_module: libobs could not open %s (%d)\n", argv[1], opened);
    else if (!obs_init_module (module))
        fprintf (stderr, "obs_module: %s did not initialise\n", argv[1]);
    else
        status = check_filter();
    obs_shutdown();
    if (bnum_allocs() != 0)
    {
        fprintf (stderr, "obs_module: %ld libobs allocations not given back\n", bnum_allocs());
        status = 1;
    }
    XCloseDisplay (display);
    return status;
}
