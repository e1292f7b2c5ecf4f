#pragma once
// The result grid's footer row: one bold text per column, kept under its column
// through resizing, moving, hiding and horizontal scrolling.
#include <QHeaderView>
#include <QWidget>

class TFooterBar : public QWidget {
  Q_OBJECT

 public:
  TFooterBar(QHeaderView* header, QWidget* parent = nullptr);

  // The header whose columns the texts follow.
  void SetHeader(QHeaderView* header);
  // Texts by logical column; the offset is the width of the row indicator.
  void SetTexts(QStringList texts);
  const QStringList& Texts() const { return texts_; }
  void SetOffset(int pixels);
  void SetColour(const QColor& colour);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QHeaderView* header_ = nullptr;
  QStringList texts_;
  int offset_ = 0;
  QColor colour_;
};
