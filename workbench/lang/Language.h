#pragma once
// The workbench's language configuration: texts looked up by key in the section
// "language" of the language file (lang/lang_gb/default.ini, else lang/default.ini),
// a missing or empty key filled with the compiled text, and a traditional mode
// (language code "zh_tw") that converts every looked-up text to traditional
// characters and switches fonts to a CJK one at 9 pt. One lock serialises lookups.
#include <QFont>
#include <QString>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "workbench/core/WorkbenchFolders.h"

class QWidget;

namespace scr {

class IniFile;
class TTraditionalConverter;

inline constexpr std::string_view kLanguageKeyPath = "SOFTWARE\\orvantic";
inline constexpr std::string_view kLanguageModeValue = "langmode";

class TLanguage {
 public:
  // languageCode: nothing reads "langmode" from the registry at the first lookup.
  explicit TLanguage(TWorkbenchFolders folders,
                     std::optional<std::string> languageCode = std::nullopt);
  ~TLanguage();

  // The program's one configuration, on the program's folders.
  static TLanguage& Instance();

  QString LookupText(const QString& key, const QString& defaultText);
  void StoreText(const QString& key, const QString& text);
  QString ToDisplayText(const QString& text);
  // Captions of the form and its widgets from the file; see FormTranslator.h.
  void TranslateForm(QWidget* form);

  bool Traditional();
  // The file lookups read (the per-user copy once one was written).
  std::filesystem::path File();
  // The font of the traditional mode.
  static QFont TraditionalFont();

 private:
  void StartLocked();
  QString LookupLocked(const QString& key, const QString& defaultText, bool saveNow);
  void StoreLocked(const QString& key, const QString& text, bool saveNow);
  bool SaveLocked();
  QString DisplayLocked(const QString& text);

  std::mutex lock_;
  TWorkbenchFolders folders_;
  std::optional<std::string> languageCode_;
  bool started_ = false;
  bool traditional_ = false;
  std::filesystem::path installFile_;
  std::unique_ptr<IniFile> file_;
  bool dirty_ = false;
  std::unique_ptr<TTraditionalConverter> converter_;
};

// The process-wide configuration's operations.
QString LookupText(const QString& key, const QString& defaultText);
void StoreText(const QString& key, const QString& text);
QString ToDisplayText(const QString& text);
void TranslateForm(QWidget* form);

}  // namespace scr
