/*
 * Registers the filter with OBS when the module loads; the description is looked up in the locale,
 * the name is fixed.
 */
#include "VexilFilter.h"

#include <obs-module.h>

OBS_DECLARE_MODULE()
OBS_MODULE_USE_DEFAULT_LOCALE ("zk-vexil", "en-US")

MODULE_EXPORT const char* obs_module_name (void)
{
    return "ZK Vexil";
}

MODULE_EXPORT const char* obs_module_description (void)
{
    return obs_module_text ("ZKVexil");
}

bool obs_module_load (void)
{
    const auto info = vexil::obs::VexilFilter::info();
    obs_register_source (&info);
    return true;
}
