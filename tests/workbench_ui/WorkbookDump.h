#pragma once
// A written workbook as the checker script reads it back: per sheet its cells,
// merges, widths and the pictures' anchors, and the number of pictures stored.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace scr::test {

inline QJsonObject DumpWorkbook(const QString& file) {
  QProcess python;
  python.start("/usr/bin/python3",
               {SCR_SOURCE_DIR "/tests/workbench/fixtures/dump_workbook.py", file});
  python.waitForFinished(60000);
  return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

}  // namespace scr::test
