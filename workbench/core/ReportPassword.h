#pragma once
// The report edit password: a lock of the workbench alone on the entry to the
// report designer, kept as `rppassword` in section "default" of config.ini.
#include <filesystem>

#include <QString>

namespace scr {

class TReportPassword {
 public:
  explicit TReportPassword(std::filesystem::path configFile);

  // The stored password; empty when the key or the file is absent.
  QString Stored() const;
  // Exact comparison: letter case counts, nothing is trimmed.
  bool Matches(const QString& typed) const { return typed == Stored(); }
  // The message that refuses a change, empty when the change may be made.
  QString CheckChange(const QString& original, const QString& fresh, const QString& repeat) const;
  // Writes the new password; the file keeps mode 0600 since it holds it in the clear.
  bool Store(const QString& password) const;

 private:
  std::filesystem::path configFile_;
};

}  // namespace scr
