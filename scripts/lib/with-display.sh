# with_display COMMAND...: editor code draws through X11; gives it a virtual
# display when there is none.
# shellcheck shell=bash
with_display() {
    if [[ -z "${DISPLAY:-}" ]]; then
        xvfb-run -a "$@"
    else
        "$@"
    fi
}
