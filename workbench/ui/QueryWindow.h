#pragma once
// One query tab: the SQL editor, the result pages 结果 (grid), 消息 and 图表, the record
// status pane and the progress pane of a running request.
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>
#include <memory>

#include "workbench/core/ExecuteFace.h"
#include "workbench/ui/ResultGrid.h"

namespace scr {
class TReportChartView;
}

class TQueryWindow : public QWidget {
  Q_OBJECT

 public:
  TQueryWindow(std::shared_ptr<TExecuteFace> face, QWidget* parent = nullptr);

  const std::shared_ptr<TExecuteFace>& Face() const { return face_; }

  QPlainTextEdit* editor;
  QTabWidget* pages;
  TResultGrid* grid;
  QPlainTextEdit* messages;
  scr::TReportChartView* chart;
  QLabel* recordInfo;
  QWidget* progressPane;
  QLabel* progressText;
  QProgressBar* progressBar;
  QPushButton* btnCancel;
  QWidget* resultPage;
  QWidget* messagePage;
  QWidget* chartPage;

  QWidget* Page(int which) const;
  // bytes of total (0: not known) sent or received so far, with the rate.
  void ShowProgress(bool visible, qint64 elapsedMs, qint64 bytes, qint64 total,
                    bool sending = false);

 signals:
  void CancelRequested();

 private:
  std::shared_ptr<TExecuteFace> face_;
};
