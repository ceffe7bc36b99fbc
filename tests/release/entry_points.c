/* entry_points VST3_BINARY LV2_BINARY LV2_URI
 *
 * Loads both plug-in binaries as a host does, with every symbol bound at once
 * (RTLD_NOW, so a missing library or symbol version fails here rather than in a
 * user's host), and asks their entry points: the VST3 module's factory for its
 * vendor and classes, the LV2 library for the descriptor of LV2_URI.
 * scripts/check-release.sh builds it in the Debian 11 root (plain C, no SDK) and
 * runs it on the installed package there. */
#include <dlfcn.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef struct
{
    char vendor[64];
    char url[256];
    char email[128];
    int32_t flags;
} FactoryInfo; /* Steinberg::PFactoryInfo */

typedef struct Factory Factory;
typedef struct
{
    void* queryInterface;
    void* addRef;
    uint32_t (*release) (Factory*);
    int32_t (*getFactoryInfo) (Factory*, FactoryInfo*);
    int32_t (*countClasses) (Factory*);
} FactoryVtable; /* the first slots of Steinberg::IPluginFactory */

struct Factory
{
    const FactoryVtable* vtable;
};

typedef struct
{
    const char* uri;
} Lv2Descriptor; /* LV2_Descriptor begins with its URI */

static void* open_library (const char* path)
{
    void* library = dlopen (path, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL)
        fprintf (stderr, "entry_points: %s\n", dlerror());
    return library;
}

static int check_vst3 (const char* path)
{
    void* library = open_library (path);
    if (library == NULL)
        return 1;
    bool (*module_entry) (void*) = (bool (*) (void*)) dlsym (library, "ModuleEntry");
    bool (*module_exit) (void) = (bool (*) (void)) dlsym (library, "ModuleExit");
    Factory* (*get_factory) (void) = (Factory * (*) (void) ) dlsym (library, "GetPluginFactory");
    if (module_entry == NULL || module_exit == NULL || get_factory == NULL)
    {
        fprintf (stderr, "entry_points: %s lacks ModuleEntry, ModuleExit or GetPluginFactory\n", path);
        return 1;
    }
    if (!module_entry (library))
    {
        fprintf (stderr, "entry_points: %s: ModuleEntry failed\n", path);
        return 1;
    }
    Factory* factory = get_factory();
    FactoryInfo info;
    memset (&info, 0, sizeof info);
    if (factory == NULL || factory->vtable->getFactoryInfo (factory, &info) != 0)
    {
        fprintf (stderr, "entry_points: %s: no factory, or it gives no information\n", path);
        return 1;
    }
    const int32_t classes = factory->vtable->countClasses (factory);
    printf ("VST3: %s, factory of %s with %d classes\n", path, info.vendor, (int) classes);
    factory->vtable->release (factory);
    module_exit();
    return classes > 0 ? 0 : 1;
}

static int check_lv2 (const char* path, const char* uri)
{
    void* library = open_library (path);
    if (library == NULL)
        return 1;
    const Lv2Descriptor* (*descriptor) (uint32_t) =
        (const Lv2Descriptor* (*) (uint32_t)) dlsym (library, "lv2_descriptor");
    if (descriptor == NULL)
    {
        fprintf (stderr, "entry_points: %s lacks lv2_descriptor\n", path);
        return 1;
    }
    for (uint32_t i = 0; i < 16; ++i)
    {
        const Lv2Descriptor* d = descriptor (i);
        if (d == NULL)
            break;
        if (strcmp (d->uri, uri) == 0)
        {
            printf ("LV2: %s, descriptor %u is %s\n", path, (unsigned) i, uri);
            return 0;
        }
    }
    fprintf (stderr, "entry_points: %s has no descriptor for %s\n", path, uri);
    return 1;
}

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        fprintf (stderr, "usage: entry_points VST3_BINARY LV2_BINARY LV2_URI\n");
        return 2;
    }
    const int failures = check_vst3 (argv[1]) + check_lv2 (argv[2], argv[3]);
    return failures == 0 ? 0 : 1;
}
