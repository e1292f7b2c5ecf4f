/*
 * Holds the language file and mode behind one mutex. Each public call takes the lock and then runs
 * StartLocked, which settles the language code, the traditional flag and the file once. The
 * *Locked helpers assume the lock is held and call each other without locking again. A lookup
 * fills a missing key with its default text and saves at once, except within TranslateForm, which
 * gathers a form's new keys and saves them together.
 */
#include "workbench/lang/Language.h"

#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "workbench/lang/FormTranslator.h"
#include "workbench/lang/TraditionalConverter.h"

namespace scr {
namespace fs = std::filesystem;

namespace {
constexpr std::string_view kSection = "language";
constexpr const char* kTraditionalFontFamily = "WenQuanYi Zen Hei";
}  // namespace

TLanguage::TLanguage(TWorkbenchFolders folders, std::optional<std::string> languageCode)
    : folders_(std::move(folders)), languageCode_(std::move(languageCode)) {}

TLanguage::~TLanguage() = default;

TLanguage& TLanguage::Instance() {
  static TLanguage language(TWorkbenchFolders::Instance());
  return language;
}

QFont TLanguage::TraditionalFont() {
  QFont font(kTraditionalFontFamily);
  font.setPointSize(9);
  return font;
}

void TLanguage::StartLocked() {
  if (started_) return;
  started_ = true;
  // Without a code from the constructor, the registry value langmode decides; a missing value
  // reads as empty, which is not traditional.
  if (!languageCode_)
    languageCode_ = Registry().ReadString(kLanguageKeyPath, kLanguageModeValue).value_or("");
  traditional_ = *languageCode_ == "zh_tw";
  const fs::path gb = folders_.Folder("lang") / "lang_gb" / "default.ini";
  std::error_code ec;
  installFile_ =
      fs::exists(folders_.ReadPath(gb), ec) ? gb : folders_.Folder("lang") / "default.ini";
  // The per-user copy is read when it exists, so file_->Path() can differ from installFile_.
  file_ = std::make_unique<IniFile>(folders_.ReadPath(installFile_));
  // A file that did not exist yet is written with CR LF line ends.
  if (!file_->Existed()) file_->SetCrLf(true);
}

QString TLanguage::DisplayLocked(const QString& text) {
  if (!traditional_) return text;
  // The converter is built at the first traditional text and reused afterwards.
  if (!converter_) converter_ = std::make_unique<TTraditionalConverter>();
  return QString::fromStdString(converter_->Convert(text.toStdString()));
}

bool TLanguage::SaveLocked() {
  // dirty_ is cleared even when Save fails, so TranslateForm does not save again.
  dirty_ = false;
  const fs::path target = folders_.WritePath(installFile_);
  if (target != file_->Path()) {
    // The first write that cannot go to the install folder moves to the per-user
    // copy (WritePath made it from the install file), keeping the keys written since.
    auto moved = std::make_unique<IniFile>(target);
    // Only the keys of the language section are carried into the new file object.
    for (const auto& key : file_->Keys(kSection))
      moved->WriteString(kSection, key, file_->ReadString(kSection, key));
    moved->SetCrLf(file_->CrLf());
    file_ = std::move(moved);
  }
  return file_->Save();
}

void TLanguage::StoreLocked(const QString& key, const QString& text, bool saveNow) {
  file_->WriteString(kSection, key.toStdString(), text.toStdString());
  dirty_ = true;
  if (saveNow) SaveLocked();
}

QString TLanguage::LookupLocked(const QString& key, const QString& defaultText, bool saveNow) {
  StartLocked();
  QString text = QString::fromStdString(file_->ReadString(kSection, key.toStdString()));
  // An empty value counts as missing and is overwritten with the default.
  if (text.isEmpty()) {
    text = defaultText;
    StoreLocked(key, text, saveNow);
  }
  // The file keeps the text as stored; only the returned copy is converted.
  return DisplayLocked(text);
}

QString TLanguage::LookupText(const QString& key, const QString& defaultText) {
  std::lock_guard guard(lock_);
  return LookupLocked(key, defaultText, true);
}

void TLanguage::StoreText(const QString& key, const QString& text) {
  std::lock_guard guard(lock_);
  StartLocked();
  StoreLocked(key, text, true);
}

QString TLanguage::ToDisplayText(const QString& text) {
  std::lock_guard guard(lock_);
  StartLocked();
  return DisplayLocked(text);
}

bool TLanguage::Traditional() {
  std::lock_guard guard(lock_);
  StartLocked();
  return traditional_;
}

fs::path TLanguage::File() {
  std::lock_guard guard(lock_);
  StartLocked();
  return file_->Path();
}

void TLanguage::TranslateForm(QWidget* form) {
  // Traditional takes and releases its own lock; the lookup lambda then locks once per text, so
  // the lock is never held across Translate.
  bool traditional = Traditional();
  // Each text is one locked lookup; the keys a form adds are written once at its end.
  TFormTranslator translator(
      [this](const QString& key, const QString& defaultText) {
        std::lock_guard guard(lock_);
        return LookupLocked(key, defaultText, false);
      },
      traditional ? std::optional<QFont>(TraditionalFont()) : std::nullopt);
  translator.Translate(form);
  std::lock_guard guard(lock_);
  // Saves once, only when some lookup of this form stored a new key.
  if (dirty_) SaveLocked();
}

QString LookupText(const QString& key, const QString& defaultText) {
  return TLanguage::Instance().LookupText(key, defaultText);
}
void StoreText(const QString& key, const QString& text) {
  TLanguage::Instance().StoreText(key, text);
}
QString ToDisplayText(const QString& text) {
  return TLanguage::Instance().ToDisplayText(text);
}
void TranslateForm(QWidget* form) {
  TLanguage::Instance().TranslateForm(form);
}

}  // namespace scr
