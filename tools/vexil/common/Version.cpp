/*
 * Joins the version macro to the program's name and adds a commit line unless that is empty.
 */
#include "Version.h"

#include "VexilCommit.h"

namespace vexil::cli
{
std::string versionText()
{
    std::string text = "vexil (ZK Vexil) " VEXIL_VERSION;
    if (const std::string commit = VEXIL_COMMIT; !commit.empty())
        text += "\ncommit " + commit;
    return text + "\n";
}
} // namespace vexil::cli
