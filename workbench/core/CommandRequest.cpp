/*
 * Picks the request a query window sends by the first word of its editor text, after leading
 * comments are skipped, and formats elapsed time as seconds.
 */
#include "workbench/core/CommandRequest.h"

#include <QLocale>

#include "client/SqlText.h"

TRequestKind ChooseRequest(TQueryCommand command, const QString& text) {
  const std::string utf8 = text.toStdString();
  const QString start = QString::fromStdString(std::string(scr::SkipLeadingComments(utf8)));
  // Eight characters are enough to hold "select" and "exec ", and lower-casing lets "SELECT" or
  // "Exec " match as well.
  const QString lower = start.left(8).toLower();
  switch (command) {
    case TQueryCommand::Execute:
      return lower.startsWith("select") ? TRequestKind::Select : TRequestKind::ExecSql;
    case TQueryCommand::DataPack:
      return lower.startsWith("select") ? TRequestKind::SelectPackage : TRequestKind::ExecSql;
    case TQueryCommand::StoredProcedure:
      return lower.startsWith("exec ") ? TRequestKind::SelectPackage : TRequestKind::ExecSql;
  }
  // Reached only for a command value outside the enum, which then runs as a plain statement.
  return TRequestKind::ExecSql;
}

QString SecondsText(qint64 milliseconds) {
  return QString::number(static_cast<double>(milliseconds) / 1000.0, 'g',
                         QLocale::FloatingPointShortest);
}
