#pragma once
// Chooses the month folder of new archived documents: under a root, a folder named
// by the day number of the first day of the current month, counted in days since
// 30 December 1899 (45292 for January 2024).
#include <chrono>
#include <string>

namespace scr {

class TDocPathHandler {
 public:
  static TDocPathHandler& Global();

  // root + the month folder name + "/", the folder created with missing parents;
  // root itself when the folder cannot be created.
  std::string MonthFolder(const std::string& root) const;
  std::string MonthFolder(const std::string& root, std::chrono::year_month_day today) const;

  static long MonthFolderNumber(std::chrono::year_month_day today);
  // The local date of the machine.
  static std::chrono::year_month_day Today();
};

}  // namespace scr
