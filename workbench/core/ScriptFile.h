#pragma once
// A query script on disk: read as UTF-8 when its bytes are valid UTF-8, else as
// GB18030, and written back in the encoding it was read in (new scripts UTF-8).
#include <QString>

class TScriptFile {
 public:
  bool Load(const QString& path);
  // Written through a temporary file and a rename.
  bool Save(const QString& path) const;

  const QString& Text() const { return text_; }
  bool IsGb18030() const { return gb18030_; }
  void SetText(QString text, bool gb18030) {
    text_ = std::move(text);
    gb18030_ = gb18030;
  }

 private:
  QString text_;
  bool gb18030_ = false;
};
