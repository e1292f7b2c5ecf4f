#pragma once
// The progress dialog of a workbook being written: the rows written of all and
// 取消, until the export ends; then it removes itself.
#include <QObject>
#include <QPointer>
#include <QTimer>

class QProgressDialog;
class QWidget;

namespace scr {

class TWorkbookExport;

class TWorkbookProgress : public QObject {
  Q_OBJECT

 public:
  // Follows the running export of exporter; owned by window.
  static TWorkbookProgress* Watch(TWorkbookExport& exporter, QWidget* window);

 private:
  TWorkbookProgress(TWorkbookExport& exporter, QWidget* window);
  void Tick();

  TWorkbookExport& exporter_;
  QPointer<QProgressDialog> progress_;
  QTimer timer_;
};

}  // namespace scr
