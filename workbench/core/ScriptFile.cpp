/*
 * Loads and saves a script's text, remembering whether its bytes were GB18030 so that Save writes
 * them back the same way.
 */
#include "workbench/core/ScriptFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include "common/TextCodec.h"

bool TScriptFile::Load(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  // A stateless decoder flags any invalid UTF-8 sequence, and on any error the whole file is
  // decoded again as GB18030.
  gb18030_ = utf8.hasError();
  if (gb18030_)
    text = QString::fromStdString(scr::Gb18030ToUtf8(std::string_view(bytes.data(), bytes.size())));
  text_ = text;
  return true;
}

bool TScriptFile::Save(const QString& path) const {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const std::string utf8 = text_.toStdString();
  const std::string bytes = gb18030_ ? scr::Utf8ToGb18030(utf8) : utf8;
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  return file.commit();
}
