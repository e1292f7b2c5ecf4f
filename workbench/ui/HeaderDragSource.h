#pragma once
// Lets a column title be dragged out of a grid's header: pulling a title above the
// header starts a drag carrying the column (for the group panel), while moving it
// sideways still reorders the columns.
#include <QObject>

class QHeaderView;
class QMimeData;

class THeaderDragSource : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kMimeType = "application/x-scrivane-grid-column";

  explicit THeaderDragSource(QHeaderView* header);

  // The column a drag carries, or -1.
  static int Column(const QMimeData* mime);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QHeaderView* header_;
  int pressed_ = -1;
};
