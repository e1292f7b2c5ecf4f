#pragma once
// Drop-down box of the condition dialog: each item carries a search code besides
// its shown text, and letters and digits typed into the box collect into a search
// buffer that selects the first item whose code contains it.
#include <QComboBox>

namespace scr {

class TLDComboBox : public QComboBox {
  Q_OBJECT
 public:
  // listOnly: only list items can be chosen (no free text).
  explicit TLDComboBox(bool listOnly, QWidget* parent = nullptr);

  void AddPair(const QString& shown, const QString& searchCode);
  // The shown text of the selected item; empty when none is selected or the box is empty.
  QString Value() const;
  // Selects the item whose shown text equals text; none when there is no such item.
  void SelectText(const QString& text);
  // Empty text, no selection, empty search buffer.
  void ClearSelection();
  const QString& SearchBuffer() const { return buffer_; }

 signals:
  // The box's value may have changed (a key was released, an item was chosen).
  void Changed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  bool Search();

  QString buffer_;
};

}  // namespace scr
