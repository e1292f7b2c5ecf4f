/*
 * Keeps a scheme's tables in insertion order and makes the codes of new schemes and tables from
 * the local clock.
 */
#include "serverconf/Sln.h"

#include <ctime>

namespace scr {

TTab& TSln::AddTab(std::unique_ptr<TTab> tab) {
  tabs_.push_back(std::move(tab));
  return *tabs_.back();
}

bool TSln::RemoveTab(int index) {
  if (index < 0 || index >= TabCount()) return false;
  tabs_.erase(tabs_.begin() + index);
  return true;
}

TTab* TSln::Tab(int index) const {
  if (index < 0 || index >= TabCount()) return nullptr;
  return tabs_[static_cast<size_t>(index)].get();
}

std::string TSln::NewCode() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The reentrant form fills local, so calls from several threads do not share the library's
  // static buffer.
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
  return text;
}

}  // namespace scr
