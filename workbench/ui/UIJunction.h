#pragma once
// Binds one value control of the condition dialog to its condition: the control's
// change handler (chosen by the control's class) writes the condition's current
// value, which is the only value the script builder reads.
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <utility>
#include <vector>

class QWidget;

namespace scr {

class TReportDetail;

class TUIJunction : public QObject {
  Q_OBJECT
 public:
  // id: the condition's index in the report.
  TUIJunction(QWidget* control, int id, TReportDetail& condition);

  QWidget* Control() const { return control_; }
  int Id() const { return id_; }
  TReportDetail& Condition() const { return condition_; }
  int Kind() const { return kind_; }

  // Shows the condition's initial state and sets its value.
  void Initialize(QDate today);
  // The state after 清空(&R).
  void Clear(QDate today);
  // Items of a drop-down (shown text, search code); the default value is selected.
  void SetItems(const std::vector<std::pair<QString, QString>>& items);
  // A value picked in the lookup grid.
  void SetLookupValue(const QString& value);

 signals:
  // The lookup button of a button edit was pressed.
  void LookupRequested(TUIJunction* junction);

 private:
  void Bind();
  void Store(const QString& value);

  QPointer<QWidget> control_;
  int id_;
  TReportDetail& condition_;
  int kind_;
};

}  // namespace scr
