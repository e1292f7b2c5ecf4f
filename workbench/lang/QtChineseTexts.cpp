/*
 * Loads Qt's qtbase zh_CN translation from Qt's translations folder and installs it on the
 * application, which then owns it.
 */
#include "workbench/lang/QtChineseTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace scr {

bool InstallQtChineseTexts(QCoreApplication& app) {
  // The unique_ptr frees the translator when loading fails; on success the app becomes its parent.
  auto texts = std::make_unique<QTranslator>();
  if (!texts->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                   QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  texts->setParent(&app);
  return QCoreApplication::installTranslator(texts.release());
}

}  // namespace scr
