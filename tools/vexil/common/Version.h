#pragma once

#include <string>

namespace vexil::cli
{
// "vexil (ZK Vexil) 1.2.3", then the commit it was built from when known.
std::string versionText();
} // namespace vexil::cli
