/*
 * Builds the "<label>不能包含字符: <char>" message for the first forbidden character, in the order of
 * chars. FileStem rejects "." and ".." as whole names.
 */
#include "manager/core/FieldCheck.h"

namespace scr {

std::optional<QString> TFieldCheck::Forbidden(const QString& label, const QString& value,
                                              const QString& chars) {
  // The order of chars decides which character is reported. For "a;b/c" with FileStem's "/\"\0,;"
  // the result names "/", even though ';' comes earlier in the value.
  for (const QChar c : chars) {
    if (value.contains(c)) return label + QStringLiteral("不能包含字符: ") + c;
  }
  return std::nullopt;
}

std::optional<QString> TFieldCheck::Attribute(const QString& label, const QString& value) {
  return Forbidden(label, value, QStringLiteral("\""));
}

std::optional<QString> TFieldCheck::FileStem(const QString& label, const QString& name,
                                             const QString& extra) {
  if (name == QLatin1String(".") || name == QLatin1String(".."))
    return label + QStringLiteral("不能包含字符: .");
  // NUL is appended with QChar(0) because it cannot be written inside the literal.
  return Forbidden(label, name, QStringLiteral("/\"") + QChar(0) + extra);
}

}  // namespace scr
