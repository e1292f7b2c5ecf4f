#include "workbench/ui/LDComboBox.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace scr {
namespace {

constexpr int kSearchCodeRole = Qt::UserRole + 1;

// The character a letter or digit key adds to the search: letters in upper case,
// whatever the shift state; nothing for other keys.
QString SearchChar(const QKeyEvent* event) {
  const int key = event->key();
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return {};
    return QString(QChar(key));
  }
  return {};
}

}  // namespace

TLDComboBox::TLDComboBox(bool listOnly, QWidget* parent) : QComboBox(parent) {
  setEditable(!listOnly);
  setInsertPolicy(QComboBox::NoInsert);
  if (lineEdit() != nullptr) lineEdit()->setCompleter(nullptr);
  setCurrentIndex(-1);
  connect(this, &QComboBox::activated, this, &TLDComboBox::Changed);
}

void TLDComboBox::AddPair(const QString& shown, const QString& searchCode) {
  const int before = currentIndex();
  addItem(shown);
  setItemData(count() - 1, searchCode, kSearchCodeRole);
  if (before < 0) setCurrentIndex(-1);  // adding the first item must not select it
}

QString TLDComboBox::Value() const {
  if (currentIndex() < 0 || currentText().isEmpty()) return {};
  return itemText(currentIndex());
}

void TLDComboBox::SelectText(const QString& text) {
  setCurrentIndex(findText(text));
}

void TLDComboBox::ClearSelection() {
  setCurrentIndex(-1);
  if (lineEdit() != nullptr) lineEdit()->clear();
  buffer_.clear();
}

void TLDComboBox::keyPressEvent(QKeyEvent* event) {
  // A list-only box would otherwise search its shown texts by itself.
  if (!isEditable() && !SearchChar(event).isEmpty()) return;
  QComboBox::keyPressEvent(event);
}

void TLDComboBox::keyReleaseEvent(QKeyEvent* event) {
  QComboBox::keyReleaseEvent(event);
  emit Changed();
  if (currentText().isEmpty()) buffer_.clear();
  if (event->key() == Qt::Key_Backspace && !buffer_.isEmpty()) {
    buffer_.chop(1);
    return;
  }
  const QString added = SearchChar(event);
  if (added.isEmpty()) return;
  buffer_ += added;
  if (Search()) emit Changed();
}

bool TLDComboBox::Search() {
  for (int i = 0; i < count(); ++i) {
    if (itemData(i, kSearchCodeRole).toString().contains(buffer_, Qt::CaseSensitive)) {
      setCurrentIndex(i);
      if (lineEdit() != nullptr) lineEdit()->setText(itemText(i));
      return true;
    }
  }
  return false;
}

}  // namespace scr
