#pragma once
// Multi-line texts of reports keep CR LF in memory; the editors show plain line
// breaks. The conversion happens here, at the editors' edge.
#include <QString>
#include <string>

namespace scr {

inline QString MemoToEditor(const std::string& text) {
  return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

inline std::string MemoFromEditor(const QString& text) {
  QString crlf = text;
  return crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
}

}  // namespace scr
