#include "workbench/ui/LDComboBox.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace scr {
namespace {

constexpr int kSearchCodeRole = Qt::UserRole + 1;

bool IsSearchKey(const QString& text) {
  if (text.size() != 1) return false;
  const QChar c = text.front();
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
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

void TLDComboBox::SelectText(const QString& text) { setCurrentIndex(findText(text)); }

void TLDComboBox::ClearSelection() {
  setCurrentIndex(-1);
  if (lineEdit() != nullptr) lineEdit()->clear();
  buffer_.clear();
}

void TLDComboBox::keyPressEvent(QKeyEvent* event) {
  // A list-only box would otherwise search its shown texts by itself.
  if (!isEditable() && IsSearchKey(event->text())) return;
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
  if (!IsSearchKey(event->text())) return;
  buffer_ += event->text();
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
