# layout_rows: packaging/layout's rows, their fields separated by tabs.
# (install.sh reads its copy of the layout the same way.)
# shellcheck shell=bash
layout_rows() {
    sed -e '/^#/d' -e '/^ *$/d' -e 's/ *| */\t/g' -e 's/ *$//' "$(dirname "${BASH_SOURCE[0]}")/layout"
}
