/*
 * Reads and writes a single INI key, opening the file anew on each call so that no value is kept
 * between calls. CheckChange compares the original password the user typed against what is stored
 * at that moment.
 */
#include "workbench/core/ReportPassword.h"

#include <utility>

#include "platform/IniFile.h"

namespace scr {
namespace {
constexpr const char* kSection = "default";
constexpr const char* kKey = "rppassword";
}  // namespace

TReportPassword::TReportPassword(std::filesystem::path configFile)
    : configFile_(std::move(configFile)) {}

QString TReportPassword::Stored() const {
  const IniFile ini(configFile_);
  return QString::fromStdString(ini.ReadString(kSection, kKey));
}

QString TReportPassword::CheckChange(const QString& original, const QString& fresh,
                                     const QString& repeat) const {
  // The original is checked first, so a wrong original is reported even when the two new entries
  // also differ.
  if (!Matches(original)) return QStringLiteral("您输入的原始密码不正确！");
  if (fresh != repeat) return QStringLiteral("您两次输入的密码不一致！");
  return {};
}

bool TReportPassword::Store(const QString& password) const {
  IniFile ini(configFile_);
  // Only a file created by this write gets CR-LF line endings set.
  if (!ini.Existed()) ini.SetCrLf(true);
  ini.WriteString(kSection, kKey, password.toStdString());
  return ini.Save(0600);
}

}  // namespace scr
