/*
 * Walks a form's widgets and replaces their captions with texts from the lookup function, keyed by
 * the form's class name and each widget's object name. Translate sets the form name, visits every
 * child the form owns, then sets the title and the application's display name. Visit picks the
 * widget kind and the shape of its key, MenuItems recurses into menus, and ColumnTitles handles
 * item-view headers. Text passes the current caption as the default, so a key the file lacks
 * yields the compiled text.
 */
#include "workbench/lang/FormTranslator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

namespace scr {

namespace {

constexpr const char* kRuntimeText = "scr_runtimeText";

// Unnamed items and items named "menu_…" get no key.
bool Skipped(const QString& name) {
  return name.isEmpty() || name.startsWith("menu_");
}

// An unnamed action with a submenu takes the submenu's name; an unnamed plain action yields an
// empty name.
QString ItemName(QAction* action) {
  if (!action->objectName().isEmpty() || !action->menu()) return action->objectName();
  return action->menu()->objectName();
}

// The form's own widgets: not those of the dialogs it owns, which are forms of their
// own and translated under their own names. A menu is a window of its own; it
// belongs to the window of the widget it pops up from.
bool OwnedBy(const QObject* child, const QWidget* form) {
  const auto* widget = qobject_cast<const QWidget*>(child);
  // Non-widget children such as actions pass here, and Visit ignores them.
  if (!widget) return true;
  // Climbs from a popup menu to the widget it hangs from, so a menu parented to one of the form's
  // buttons counts as the form's.
  while (qobject_cast<const QMenu*>(widget) && widget->parentWidget())
    widget = widget->parentWidget();
  return widget->window() == form;
}

// A menu that is not a menu bar's or another menu's submenu.
bool IsContextMenu(const QMenu* menu) {
  for (const QObject* owner : menu->menuAction()->associatedObjects())
    if (qobject_cast<const QMenuBar*>(owner) || qobject_cast<const QMenu*>(owner)) return false;
  return true;
}

}  // namespace

TFormTranslator::TFormTranslator(Lookup lookup, std::optional<QFont> font)
    : lookup_(std::move(lookup)), font_(std::move(font)) {}

QString TFormTranslator::ClassName(const QObject* object) {
  const QString name = QString::fromLatin1(object->metaObject()->className());
  const auto colon = name.lastIndexOf("::");
  // "scr::TFrmMain" becomes "TFrmMain"; a name without "::" is returned whole.
  return colon < 0 ? name : name.mid(colon + 2);
}

void TFormTranslator::MarkRuntimeText(QObject* widget) {
  widget->setProperty(kRuntimeText, true);
}

bool TFormTranslator::HasRuntimeText(const QObject* widget) {
  return widget->property(kRuntimeText).toBool();
}

// A widget without a caption has nothing to translate and gets no key.
QString TFormTranslator::Text(const QString& key, const QString& current) {
  // The key is prefixed with the form name: form TFrmLogin and key btnOk look up
  // "TFrmLogin.btnOk".
  return current.isEmpty() ? current : lookup_(form_ + "." + key, current);
}

void TFormTranslator::SetFont(QWidget* widget) {
  if (font_) widget->setFont(*font_);
}

void TFormTranslator::MenuItems(QMenu* menu) {
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    const QString name = ItemName(action);
    // Submenus are descended even when their own item is skipped; only the menu bar drops a whole
    // branch.
    if (!Skipped(name)) action->setText(Text(name, action->text()));
    if (action->menu()) MenuItems(action->menu());
  }
}

void TFormTranslator::Translate(QWidget* form) {
  form_ = ClassName(form);
  // findChildren searches recursively, so nested widgets are reached here and Visit itself never
  // recurses.
  for (QObject* child : form->findChildren<QObject*>())
    if (OwnedBy(child, form)) Visit(child);
  // The title goes straight to lookup_, not Text, so even an empty title is looked up and stored.
  if (!HasRuntimeText(form)) form->setWindowTitle(lookup_(form_ + ".caption", form->windowTitle()));
  SetFont(form);
  const QString title = lookup_("Application.caption", QApplication::applicationDisplayName());
  // Application.caption is looked up for every form, and the display name is reset only when the
  // text differs.
  if (title != QApplication::applicationDisplayName())
    QApplication::setApplicationDisplayName(title);
}

// Each column title the view declares, under the view's own name: two grids of one
// form never share a key.
void TFormTranslator::ColumnTitles(QWidget* view, const QString& name) {
  // For grid gridVars, column 2 is looked up through Text as "Form.gridVars.2.caption".
  auto key = [&](int column) { return name + "." + QString::number(column) + ".caption"; };
  if (auto* table = qobject_cast<QTableWidget*>(view)) {
    for (int c = 0; c < table->columnCount(); ++c)
      if (QTableWidgetItem* title = table->horizontalHeaderItem(c))
        title->setText(Text(key(c), title->text()));
  } else if (auto* list = qobject_cast<QTreeWidget*>(view); list && !list->isHeaderHidden()) {
    QTreeWidgetItem* header = list->headerItem();
    // A missing header item ends the loop before any column is read.
    for (int c = 0; header && c < list->columnCount(); ++c)
      header->setText(c, Text(key(c), header->text(c)));
  }
}

void TFormTranslator::Visit(QObject* child) {
  auto* widget = qobject_cast<QWidget*>(child);
  if (!widget) return;
  // Qt's own inner widgets ("qt_…") are not the form's.
  QString name = widget->objectName();
  // A "qt_" name counts as no name, so such widgets get at most a font.
  if (name.startsWith("qt_")) name.clear();

  if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
    for (QAction* action : bar->actions()) {
      const QString item = ItemName(action);
      if (Skipped(item)) continue;  // a "menu_" top-level item hides its whole submenu
      action->setText(Text(item, action->text()));
      if (action->menu()) MenuItems(action->menu());
    }
    return;
  }
  if (auto* menu = qobject_cast<QMenu*>(widget)) {
    if (IsContextMenu(menu)) MenuItems(menu);
    return;
  }
  // Unnamed or runtime-marked widgets get no text; status bars, tree views and runtime-marked
  // widgets still take the font.
  if (name.isEmpty() || HasRuntimeText(widget)) {
    if (qobject_cast<QStatusBar*>(widget) || qobject_cast<QTreeView*>(widget) ||
        HasRuntimeText(widget))
      SetFont(widget);
    return;
  }

  auto withHint = [&](QWidget* w, const QString& text) {
    w->setToolTip(text);
    SetFont(w);
  };
  if (auto* button = qobject_cast<QRadioButton*>(widget)) {
    button->setText(Text(name + ".caption", button->text()));
    withHint(button, button->text());
  } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
    check->setText(Text(name + ".caption", check->text()));
    withHint(check, check->text());
  } else if (auto* push = qobject_cast<QPushButton*>(widget)) {
    // Push and tool buttons use the bare name as key, while radio and check buttons add
    // ".caption".
    push->setText(Text(name, push->text()));
    withHint(push, push->text());
  } else if (auto* tool = qobject_cast<QToolButton*>(widget)) {
    if (QAction* action = tool->defaultAction()) {
      action->setText(Text(name, action->text()));
      action->setToolTip(action->text());
      SetFont(tool);
    } else {
      tool->setText(Text(name, tool->text()));
      withHint(tool, tool->text());
    }
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(Text(name + ".caption", group->title()));
    withHint(group, group->title());
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    // Skipped labels take no font either.
    if (name.startsWith("LABEL_")) return;
    label->setText(Text(name, label->text()));
    SetFont(label);
  } else if (qobject_cast<QTableWidget*>(widget) || qobject_cast<QTreeWidget*>(widget)) {
    ColumnTitles(widget, name);
    SetFont(widget);
  } else if (qobject_cast<QStatusBar*>(widget) || qobject_cast<QTreeView*>(widget)) {
    SetFont(widget);
  } else if (auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget())) {
    // A page of a tab widget: its caption is the tab's text.
    if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
      const int index = tabs->indexOf(widget);
      // indexOf gives -1 for a stack page that is not one of the tabs, and nothing is set then.
      if (index >= 0) tabs->setTabText(index, Text(name, tabs->tabText(index)));
      SetFont(widget);
    }
  }
}

}  // namespace scr
