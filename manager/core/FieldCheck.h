#pragma once
// Checks of values that go into the stored files: an attribute value must not hold
// '"' (the files are written without escaping), a name must be a file stem of its
// folder. A failed check gives "<label>不能包含字符: <char>".
#include <QString>
#include <optional>

namespace scr {

class TFieldCheck {
 public:
  // The message for the first of chars found in value, if any.
  static std::optional<QString> Forbidden(const QString& label, const QString& value,
                                          const QString& chars);
  // '"' in an attribute value.
  static std::optional<QString> Attribute(const QString& label, const QString& value);
  // A name used as a file stem: no "/" and not "." or "..", no '"', nor any of extra.
  static std::optional<QString> FileStem(const QString& label, const QString& name,
                                         const QString& extra = {});
};

}  // namespace scr
