#include "workbench/lang/FormTranslator.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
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
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

namespace scr {

namespace {

bool Skipped(const QString& name) {
  return name.isEmpty() || name.startsWith("menu_");
}

QString ItemName(QAction* action) {
  if (!action->objectName().isEmpty() || !action->menu()) return action->objectName();
  return action->menu()->objectName();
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
  return colon < 0 ? name : name.mid(colon + 2);
}

QString TFormTranslator::Text(const QString& key, const QString& current) {
  return lookup_(form_ + "." + key, current);
}

void TFormTranslator::SetFont(QWidget* widget) {
  if (font_) widget->setFont(*font_);
}

void TFormTranslator::MenuItems(QMenu* menu) {
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    const QString name = ItemName(action);
    if (!Skipped(name)) action->setText(Text(name, action->text()));
    if (action->menu()) MenuItems(action->menu());
  }
}

void TFormTranslator::Translate(QWidget* form) {
  form_ = ClassName(form);
  for (QObject* child : form->findChildren<QObject*>()) Visit(child);
  form->setWindowTitle(lookup_(form_ + ".caption", form->windowTitle()));
  SetFont(form);
  const QString title = lookup_("Application.caption", QApplication::applicationDisplayName());
  if (title != QApplication::applicationDisplayName())
    QApplication::setApplicationDisplayName(title);
}

void TFormTranslator::Visit(QObject* child) {
  auto* widget = qobject_cast<QWidget*>(child);
  if (!widget) return;
  // Qt's own inner widgets ("qt_…") are not the form's.
  QString name = widget->objectName();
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
  if (name.isEmpty()) {
    if (qobject_cast<QStatusBar*>(widget) || qobject_cast<QTreeView*>(widget)) SetFont(widget);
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
    push->setText(Text(name, push->text()));
    withHint(push, push->text());
  } else if (auto* tool = qobject_cast<QToolButton*>(widget)) {
    tool->setText(Text(name, tool->text()));
    withHint(tool, tool->text());
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(Text(name + ".caption", group->title()));
    withHint(group, group->title());
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    if (name.startsWith("LABEL_")) return;
    label->setText(Text(name, label->text()));
    SetFont(label);
  } else if (auto* table = qobject_cast<QTableView*>(widget)) {
    if (QAbstractItemModel* model = table->model()) {
      const QString prefix = ClassName(table) + ".";
      for (int c = 0; c < model->columnCount(); ++c) {
        const QString current = model->headerData(c, Qt::Horizontal).toString();
        model->setHeaderData(c, Qt::Horizontal,
                             Text(prefix + QString::number(c) + ".caption", current));
      }
    }
    SetFont(table);
  } else if (auto* list = qobject_cast<QTreeWidget*>(widget)) {
    const QString prefix = ClassName(list) + ".";
    QTreeWidgetItem* header = list->headerItem();
    for (int c = 0; header && c < list->columnCount(); ++c)
      header->setText(c, Text(prefix + QString::number(c) + ".caption", header->text(c)));
    SetFont(list);
  } else if (qobject_cast<QStatusBar*>(widget) || qobject_cast<QTreeView*>(widget)) {
    SetFont(widget);
  } else if (auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget())) {
    // A page of a tab widget: its caption is the tab's text.
    if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
      const int index = tabs->indexOf(widget);
      if (index >= 0) tabs->setTabText(index, Text(name, tabs->tabText(index)));
      SetFont(widget);
    }
  }
}

}  // namespace scr
