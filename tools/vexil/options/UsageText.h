#pragma once

#include <string>

namespace vexil::cli
{
// `vexil --help`: the synopsis, then the option table's sections with their
// notes. The manual page is made from it (usage-to-man.awk), so the layout
// is the awk script's to read: "heading:" at the margin, "  term   text"
// rows whose text goes on in lines indented further, and paragraphs.
std::string usageText();
} // namespace vexil::cli
