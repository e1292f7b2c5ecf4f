// The layout designer: items placed by the stored values, moved and resized with
// the handle by mouse and keys, written back on 确定(&O) and left alone on 取消(&C).
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest>

#include "tests/workbench_ui/ModalDriver.h"
#include "tests/workbench_ui/Screenshot.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/ui/CustomPosHandler.h"
#include "workbench/ui/FieldPosCustomDialog.h"
#include "workbench/ui/MoveResizeHandle.h"

using namespace scr;

namespace {

// The mouse's global position does not follow the handle as it moves.
void Send(QWidget* widget, QEvent::Type type, QPoint local, QPoint global, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // The button that caused the event is LeftButton for a press or release and NoButton for a move,
  // while `buttons` carries what is held. A press and a move therefore both report LeftButton
  // held, and the release reports nothing held.
  QMouseEvent event(type, QPointF(local), QPointF(global),
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, modifiers);
  // sendEvent delivers the event at once, so the geometry checks that follow a Drag or Click see
  // the result without running an event loop.
  QApplication::sendEvent(widget, &event);
}

// Presses at `from` on the widget, moves by `by` and releases.
void Drag(QWidget* widget, QPoint from, QPoint by, Qt::KeyboardModifiers modifiers = {}) {
  // Every global position is offset from this one point and is never remapped after the handle
  // moves. Code that reads global positions sees the full drag distance even though the widget has
  // moved under the mouse.
  const QPoint origin = widget->mapToGlobal(from);
  Send(widget, QEvent::MouseButtonPress, from, origin, Qt::LeftButton, modifiers);
  // The drag passes through a halfway point, so the handle gets two moves before the release
  // rather than one jump.
  Send(widget, QEvent::MouseMove, from + by / 2, origin + by / 2, Qt::LeftButton, modifiers);
  Send(widget, QEvent::MouseMove, from + by, origin + by, Qt::LeftButton, modifiers);
  Send(widget, QEvent::MouseButtonRelease, from + by, origin + by, Qt::NoButton, modifiers);
}

// Presses and releases at (3,3) with no move between them. A selectable widget is chosen this way
// without being dragged.
void Click(QWidget* widget) {
  const QPoint global = widget->mapToGlobal(QPoint(3, 3));
  Send(widget, QEvent::MouseButtonPress, QPoint(3, 3), global, Qt::LeftButton);
  Send(widget, QEvent::MouseButtonRelease, QPoint(3, 3), global, Qt::NoButton);
}

// Condition a sets only its name, so the dialog has to work out its places. Condition b carries
// explicit label, control and tip positions and widths but no heights.
TReportDefine Report() {
  TReportDefine report;
  report.reportcaption = "布局";
  report.width = 400;
  report.height = 300;
  TReportDetail a;
  a.paraname = "客户";
  report.AddCondition(a);
  TReportDetail b;
  b.paraname = "日期";
  b.controltype = "2";
  b.labelleft = 30, b.labeltop = 100, b.lblwidth = 80;
  b.ctrlleft = 150, b.ctrltop = 100, b.controlwidth = 100;
  b.tipleft = 260, b.tiptop = 100, b.tipwidth = 90;
  report.AddCondition(b);
  return report;
}

}  // namespace

class ReportLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void placesFromTheReport() {
    const TReportDefine report = Report();
    TFieldPosCustomDialog dialog(report);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("布局"));
    QCOMPARE(dialog.Panel()->size(), QSize(400, 300));
    // The default row is laid out left to right with a 2-pixel gap: 20+110+2 gives 132 and
    // 132+130+2 gives 264.
    QCOMPARE(dialog.LabelOf(0)->geometry(), QRect(20, 20, 110, 20));
    QCOMPARE(dialog.ControlOf(0)->geometry(), QRect(132, 20, 130, 20));
    QCOMPARE(dialog.TipOf(0)->geometry(), QRect(264, 20, 110, 20));
    // Condition a has no tip text of its own, so its tip shows the parameter name with the "-提示"
    // suffix.
    QCOMPARE(qobject_cast<QLabel*>(dialog.TipOf(0))->text(), QStringLiteral("客户-提示"));
    // Stored values are used as they are. The height of 20 comes from the dialog because Report
    // sets none.
    QCOMPARE(dialog.LabelOf(1)->geometry(), QRect(30, 100, 80, 20));
    QCOMPARE(dialog.ControlOf(1)->geometry(), QRect(150, 100, 100, 20));
    QCOMPARE(dialog.TipOf(1)->geometry(), QRect(260, 100, 90, 20));
  }

  void dragMovesAndGripsResize() {
    const TReportDefine report = Report();
    TFieldPosCustomDialog dialog(report);
    dialog.show();
    TMoveResizeHandle* handle = dialog.Handle();
    Click(dialog.ControlOf(0));  // a click on the stand-in control selects it
    QCOMPARE(handle->Target(), dialog.ControlOf(0));
    QVERIFY(handle->isVisible());
    // The handle's centre is its move area. The grips sit at its edges.
    const QPoint body(handle->width() / 2, handle->height() / 2);
    Drag(handle, body, QPoint(33, 12));
    // 132+33 is 165, already on the 5 grid. 20+12 is 32, which snaps to 30.
    QCOMPARE(dialog.ControlOf(0)->geometry(), QRect(165, 30, 130, 20));  // snapped to 5
    test::Screenshot(&dialog, "layout-designer");
    Drag(handle, body, QPoint(3, 1), Qt::AltModifier);  // Alt: no snapping
    // With Alt held, the values are exact: 165+3 is 168 and 30+1 is 31.
    QCOMPARE(dialog.ControlOf(0)->geometry(), QRect(168, 31, 130, 20));
    // The bottom-right grip.
    const QPoint corner(handle->width() - 2, handle->height() - 2);
    Drag(handle, corner, QPoint(21, 9));
    // The right edge is 168+130+21 = 319, which snaps to 320, so the width is 152. The bottom edge
    // is 31+20+9 = 60, so the height is 29. The left and top edges stay off the grid.
    QCOMPARE(dialog.ControlOf(0)->geometry(), QRect(168, 31, 152, 29));  // edges snap, not sizes
    // Keys: an arrow moves to the next grid line, Shift+arrow resizes.
    QTest::keyClick(handle, Qt::Key_Left);
    // From 168, the next grid line to the left is 165, not 168-5.
    QCOMPARE(dialog.ControlOf(0)->pos(), QPoint(165, 31));
    QTest::keyClick(handle, Qt::Key_Down, Qt::ShiftModifier);
    // The bottom edge moves from 31+29 = 60 to the next grid line, 65, so the height becomes 34.
    QCOMPARE(dialog.ControlOf(0)->size(), QSize(152, 34));
    // The panel grows by its right and bottom edges only, within the editor's range.
    Click(dialog.Panel());
    QCOMPARE(handle->Target(), dialog.Panel());
    Drag(handle, body, QPoint(50, 50));
    // Dragging the panel's body does not move the panel.
    QCOMPARE(dialog.Panel()->pos(), QPoint(0, 0));
    Drag(handle, QPoint(handle->width() - 2, handle->height() - 2), QPoint(2000, -5000));
    // A width of 400+2000 is held at 1000, and a height of 300-5000 is held at 100.
    QCOMPARE(dialog.Panel()->size(), QSize(1000, 100));
  }

  void confirmWritesPlacesCancelKeepsThem() {
    TReportDefine report = Report();
    const std::string before = report.ToText();
    // The lambda runs on the dialog that Design opens modally. It has to press a button itself, or
    // Design never returns.
    test::OnNextModal([](QWidget* w) {
      auto* dialog = qobject_cast<TFieldPosCustomDialog*>(w);
      Click(dialog->LabelOf(1));
      Drag(dialog->Handle(), QPoint(20, 10), QPoint(-10, 20));
      dialog->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    QVERIFY(!TCustomPosHandler::Design(report));
    // After 取消, the report's text form is unchanged, byte for byte.
    QCOMPARE(report.ToText(), before);

    test::OnNextModal([](QWidget* w) {
      auto* dialog = qobject_cast<TFieldPosCustomDialog*>(w);
      Click(dialog->LabelOf(1));
      Drag(dialog->Handle(), QPoint(20, 10), QPoint(-10, 20));
      Click(dialog->Panel());
      const QPoint corner(dialog->Handle()->width() - 2, dialog->Handle()->height() - 2);
      Drag(dialog->Handle(), corner, QPoint(100, 0));
      dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    // The second label moves by (-10,20) from (30,100) to (20,120). Both values are on the 5 grid.
    // The panel's right grip adds 100 to the width, giving 500, and the height stays 300.
    QVERIFY(TCustomPosHandler::Design(report));
    const TReportDetail& first = *report.conditions.At(0);
    QCOMPARE(first.labelleft, 20);  // default places become stored ones
    QCOMPARE(first.ctrlleft, 132);
    QCOMPARE(first.tipleft, 264);
    QCOMPARE(first.controlwidth, 130);
    const TReportDetail& second = *report.conditions.At(1);
    QCOMPARE(second.labelleft, 20);
    QCOMPARE(second.labeltop, 120);
    QCOMPARE(second.lblwidth, 80);
    QCOMPARE(second.lblheight, 20);
    QCOMPARE(report.width, 500);
    QCOMPARE(report.height, 300);
  }
};

QTEST_MAIN(ReportLayoutTest)
#include "tst_report_layout.moc"
