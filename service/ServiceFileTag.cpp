/*
 * Builds the "<host>-<pid>" tag that marks files in a shared folder, and recognises such tags of
 * this host whose process has ended. Current computes the tag of this process once. LeftBehind
 * rebuilds the host part through the same HostPart reduction, so a tag made by Make is always
 * found by the prefix it searches for.
 */
#include "service/ServiceFileTag.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>

namespace scr {

namespace {

std::string HostName() {
  char host[HOST_NAME_MAX + 1] = {};
  // Only one byte less than the buffer is offered, so the zeroed last byte always ends the string.
  // If the call fails, the empty result later becomes "host".
  if (::gethostname(host, sizeof host - 1) != 0) return {};
  return host;
}

std::string HostPart(std::string_view host) {
  std::string part;
  for (char c : host) {
    // Any other byte becomes a dot, e.g. "my_box-1" gives "my.box.1", so the only "-" in a tag is
    // the one before the pid.
    part += std::isalnum(static_cast<unsigned char>(c)) || c == '.' ? c : '.';
  }
  return part.empty() ? "host" : part;
}

bool ProcessRuns(pid_t pid) {
  // Signal 0 only checks that the process exists; EPERM means it exists under another user, so it
  // still counts as running.
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

std::string TServiceFileTag::Make(std::string_view host, pid_t pid) {
  return HostPart(host) + "-" + std::to_string(pid);
}

const std::string& TServiceFileTag::Current() {
  // Function-local static: built on the first call, then the same string for every later call.
  static const std::string tag = Make(HostName(), ::getpid());
  return tag;
}

bool TServiceFileTag::LeftBehind(std::string_view fileName) {
  const std::string prefix = "_" + HostPart(HostName()) + "-";
  // Each occurrence of "_<host>-" is tried in turn; the first one followed by a well-formed pid
  // decides.
  for (size_t at = fileName.find(prefix); at != std::string_view::npos;
       at = fileName.find(prefix, at + 1)) {
    size_t end = at + prefix.size();
    pid_t pid = 0;
    while (end < fileName.size() && std::isdigit(static_cast<unsigned char>(fileName[end])) &&
           pid < 10000000) {
      pid = pid * 10 + (fileName[end] - '0');
      ++end;
    }
    // E.g. "x_box-123.tmp" on host "box" gives pid 123 ended by "."; no digits, or digits up to
    // the very end, is no tag.
    if (end == at + prefix.size() || end == fileName.size()) continue;
    if (fileName[end] != '_' && fileName[end] != '.') continue;
    return pid == ::getpid() || !ProcessRuns(pid);
  }
  return false;
}

}  // namespace scr
