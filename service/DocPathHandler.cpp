/*
 * Computes a month folder's name from a date and makes sure that folder exists under a root,
 * creating it when needed. MonthFolder(root) reads the local date through Today, and Global hands
 * out one shared handler.
 */
#include "service/DocPathHandler.h"

#include <ctime>
#include <filesystem>

#include "common/StringUtil.h"

namespace scr {

TDocPathHandler& TDocPathHandler::Global() {
  static TDocPathHandler handler;
  return handler;
}

long TDocPathHandler::MonthFolderNumber(std::chrono::year_month_day today) {
  using namespace std::chrono;
  const sys_days first = year_month_day(today.year(), today.month(), day(1));
  // Day zero is 30 December 1899. For January 2024, first is 2024-01-01, which lies 45292 days
  // after base.
  const sys_days base = year(1899) / December / day(30);
  return static_cast<long>((first - base).count());
}

std::chrono::year_month_day TDocPathHandler::Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's own tm, so concurrent callers share no static buffer. tm_year
  // counts from 1900 and tm_mon from 0, which the conversion below corrects.
  localtime_r(&now, &local);
  return std::chrono::year_month_day(std::chrono::year(local.tm_year + 1900),
                                     std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                     std::chrono::day(static_cast<unsigned>(local.tm_mday)));
}

std::string TDocPathHandler::MonthFolder(const std::string& root) const {
  return MonthFolder(root, Today());
}

std::string TDocPathHandler::MonthFolder(const std::string& root,
                                         std::chrono::year_month_day today) const {
  const std::string folder =
      WithTrailingSlash(JoinPath(root, std::to_string(MonthFolderNumber(today))));
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return folder;
  std::filesystem::create_directories(folder, ec);
  // When creation fails, or the path still is no directory, root is returned as given, without the
  // month folder or an added slash.
  if (ec || !std::filesystem::is_directory(folder, ec)) return root;
  return folder;
}

}  // namespace scr
