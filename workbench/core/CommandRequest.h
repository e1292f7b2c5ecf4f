#pragma once
// What a query window sends for its editor text, and how it reports the time taken.
#include <QString>

enum class TQueryCommand { Execute, DataPack, StoredProcedure };
enum class TRequestKind { Select, SelectPackage, ExecSql };

// The text is trimmed and its leading comments skipped before the test: "select"
// for the first two commands, "exec " (with the blank) for the stored procedure.
TRequestKind ChooseRequest(TQueryCommand command, const QString& text);
// Milliseconds as seconds in the shortest decimal form: 250 gives "0.25", 2000 "2".
QString SecondsText(qint64 milliseconds);
