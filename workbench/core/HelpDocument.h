#pragma once
// The help manual that 帮助手册 opens: "qbsystem.pdf" in the program's own folder,
// where the build puts it beside qbstudio and the installation beside the programs.
#include <filesystem>

namespace scr {

std::filesystem::path HelpDocument(const std::filesystem::path& programFolder);

}  // namespace scr
