# lv2_plugin_uri BUNDLE: prints the URI of the plug-in a built LV2 bundle's
# manifest declares (CMake's VEXIL_LV2_URI, as the build wrote it).
# shellcheck shell=bash
lv2_plugin_uri() {
    local uri
    uri=$(sordi - file:///bundle/ <"$1/manifest.ttl" 2>/dev/null | awk '
        $2 == "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>" && $3 == "<http://lv2plug.in/ns/lv2core#Plugin>" {
            print substr($1, 2, length($1) - 2); exit }')
    [[ -n "$uri" ]] || die "no LV2 plug-in declared in $1/manifest.ttl"
    echo "$uri"
}
