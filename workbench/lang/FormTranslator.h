#pragma once
// Sets the captions of a form and its widgets from the language file. Keys:
//   menu bar      Form.item for its items at any depth ("menu_…" items skipped,
//                 a top-level "menu_…" item together with everything below it)
//   context menu  Form.item for every item at any depth not named "menu_…"
//   push, tool button, tab page      Form.Name
//   label         Form.Name (labels named "LABEL_…" are skipped)
//   radio, check button, group box   Form.Name.caption
//   table or multi-column list       Form.Name.<column>.caption
//   the form      Form.caption, then Application.caption
// "Form" is the form's class name and "Name" the widget's object name; widgets
// without a name have no key. Buttons, radio and check boxes and group boxes also
// get the text as tooltip; a tool button that shows an action is translated through
// the action, which would otherwise give the button its compiled text back whenever
// it changes. Only tables and lists whose column titles the form declares (item
// widgets) are translated, never a view of query results. Given a font (the
// traditional mode), every widget visited takes it, and so does the form, status
// bars and trees included.
//
// A text set at run time (a report's or a server's title, a version line) is not a
// caption of the form: the form marks its widget, or itself for its title, with
// MarkRuntimeText, and that text is neither looked up nor written to the file.
#include <QFont>
#include <QString>
#include <functional>
#include <optional>

class QWidget;
class QObject;
class QMenu;

namespace scr {

class TFormTranslator {
 public:
  using Lookup = std::function<QString(const QString& key, const QString& defaultText)>;

  TFormTranslator(Lookup lookup, std::optional<QFont> font);
  void Translate(QWidget* form);

  // A class name without its namespace.
  static QString ClassName(const QObject* object);
  // The widget's text (a form's: its title) is set at run time; see above.
  static void MarkRuntimeText(QObject* widget);
  static bool HasRuntimeText(const QObject* widget);

 private:
  void Visit(QObject* child);
  void MenuItems(QMenu* menu);
  void ColumnTitles(QWidget* view, const QString& name);
  QString Text(const QString& key, const QString& current);
  void SetFont(QWidget* widget);

  Lookup lookup_;
  std::optional<QFont> font_;
  QString form_;
};

}  // namespace scr
