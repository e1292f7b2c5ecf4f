#pragma once
// The upload and package files that a stopped service left in the temporary folder
// (an upload cut off by a killed client or service, a package whose series never
// ended). At start-up no series of this service can be running, so every file with
// the tag of a service of this host that no longer runs can go.
#include <filesystem>

namespace scr {

class TLeftoverFiles {
 public:
  // Removes them from folder and logs how many went; returns that count.
  static int Remove(const std::filesystem::path& folder);
};

}  // namespace scr
