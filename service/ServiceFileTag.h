#pragma once
// The mark a service puts into the names of the files it keeps in a folder that
// other services may share (uploads and packaged answers in the temporary
// folder): the host name and the process id, "<host>-<pid>". Two services, on one
// machine or on two, never make the same name, and a service that starts can tell
// the files that a stopped service of its own host left behind.
#include <sys/types.h>

#include <string>
#include <string_view>

namespace scr {

class TServiceFileTag {
 public:
  // The tag of this process.
  static const std::string& Current();
  // host is reduced to letters, digits and dots, so the tag never holds "_" or "-"
  // but the one before the pid.
  static std::string Make(std::string_view host, pid_t pid);
  // Whether fileName carries, between underscores (or before the extension), the
  // tag of a process of this host that no longer runs. Meant for start-up, before
  // any worker has written a file: the tag of this very process counts as left
  // behind too (a process before it had the same pid, as in a restarted container).
  // Names with no tag of this host, or with the tag of a running process, do not.
  static bool LeftBehind(std::string_view fileName);
};

}  // namespace scr
