/*
 * Builds the manual's path by appending its fixed file name to the given folder.
 */
#include "workbench/core/HelpDocument.h"

namespace scr {

std::filesystem::path HelpDocument(const std::filesystem::path& programFolder) {
  return programFolder / "qbsystem.pdf";
}

}  // namespace scr
