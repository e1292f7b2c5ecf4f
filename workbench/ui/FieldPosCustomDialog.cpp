#include "workbench/ui/FieldPosCustomDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "workbench/lang/FormTranslator.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/ui/MoveResizeHandle.h"

namespace scr {
namespace {

// The panel sits at 0,0, so this room lies on the right and bottom, where the panel's grips reach
// past its edge.
constexpr int kMargin = 12;  // room around the panel for its grips

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The panel: a dotted grid every 10 pixels.
class TGridPanel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    // Example: a 100 by 50 panel gets 10 by 5 dots. The frame rectangle is shrunk by one pixel so
    // it stays inside the widget.
    for (int x = 0; x < width(); x += 10)
      for (int y = 0; y < height(); y += 10) painter.drawPoint(x, y);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

// The widget only shows a kind and size on the panel, and any kind not listed gets an editable
// combo box.
QWidget* StandIn(const TReportDetail& c, QWidget* parent) {
  switch (c.Kind()) {
    case kKindText:
      return new QLineEdit(parent);
    case kKindNumber: {
      auto* edit = new QLineEdit(parent);
      edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      return edit;
    }
    case kKindDate:
      return new QDateEdit(QDate::currentDate(), parent);
    case kKindCheck:
      return new QCheckBox(Q(c.paraname), parent);
    case kKindLookup:
      return new QLineEdit(Q(c.paravalue), parent);
    case kKindMemo:
      return new QPlainTextEdit(Q(c.paravalue), parent);
    case kKindLine: {
      auto* line = new QFrame(parent);
      line->setFrameShape(QFrame::Box);
      return line;
    }
    case kKindOptions: {
      auto* box = new QGroupBox(parent);
      box->setFlat(true);
      auto* layout = new QVBoxLayout(box);
      // The copy is parsed so the const report is untouched, and each value pair becomes one radio
      // button labelled with its second part.
      TReportDetail copy = c;
      copy.ParseKeyValues();
      for (int i = 0; i < copy.valuePairs.Count(); ++i)
        layout->addWidget(new QRadioButton(Q(copy.valuePairs.Second(i)), box));
      return box;
    }
    default: {
      auto* box = new QComboBox(parent);
      box->setEditable(true);
      return box;
    }
  }
}

// Places are in the panel's coordinates, because every item is a direct child of the panel.
void Put(QWidget* widget, const TPlace& place) {
  widget->setGeometry(place.left, place.top, place.width, place.height);
}

TPlace PlaceOf(const QWidget* widget) {
  const QRect r = widget->geometry();
  return TPlace{r.x(), r.y(), r.width(), r.height()};
}

}  // namespace

TFieldPosCustomDialog::TFieldPosCustomDialog(const TReportDefine& report, QWidget* parent)
    : QDialog(parent),
      container_(new QWidget),
      panel_(new TGridPanel(container_)),
      handle_(new TMoveResizeHandle(container_)) {
  setObjectName(QStringLiteral("FieldPosCustomDialog"));
  setWindowTitle(Q(report.reportcaption));
  TFormTranslator::MarkRuntimeText(this);
  panel_->setObjectName(QStringLiteral("designPanel"));
  int width = 0, height = 0;
  TConditionLayout::PanelSize(report, &width, &height);
  panel_->setGeometry(0, 0, width, height);
  // Lets a press on the empty panel select the panel itself.
  panel_->installEventFilter(this);

  const std::vector<TConditionPlaces> places = TConditionLayout::DesignerPlaces(report);
  int index = 0;
  for (const TReportDetail& c : report.conditions) {
    // Places are matched to conditions by index.
    const TConditionPlaces& p = places[static_cast<size_t>(index++)];
    auto* label = new QLabel(Q(c.paraname), panel_);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFrameShape(QFrame::Box);
    Put(label, p.label);
    QWidget* control = StandIn(c, panel_);
    Put(control, p.control);
    auto* tip = new QLabel(Q(c.paraname) + QStringLiteral("-提示"), panel_);
    tip->setFrameShape(QFrame::Box);
    Put(tip, p.tip);
    for (QWidget* item : {static_cast<QWidget*>(label), control, static_cast<QWidget*>(tip)})
      Adopt(item);
    items_.push_back({label, control, tip});
  }
  // The starting limits are the item limits, the same ones a press on an item sets.
  handle_->SetLimits(QSize(TRectTracker::kMinimumSide, TRectTracker::kMinimumSide),
                     QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  connect(handle_, &TMoveResizeHandle::TargetChanged, this, [this](QWidget* target) {
    // Resizing the panel refits the container, so the scroll range follows.
    if (target == panel_) FitContainer();
  });

  auto* scroll = new QScrollArea(this);
  scroll->setWidget(container_);
  FitContainer();
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole)
      ->setObjectName(QStringLiteral("btnOk"));
  buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole)
      ->setObjectName(QStringLiteral("btnCancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll, 1);
  layout->addWidget(buttons);
  // Example: a 600 by 400 panel gives a 660 by 500 dialog, capped at 1000 by 760.
  resize(std::min(width + 60, 1000), std::min(height + 100, 760));
}

void TFieldPosCustomDialog::Adopt(QWidget* item) {
  item->setFocusPolicy(Qt::NoFocus);
  item->installEventFilter(this);
  for (QWidget* child : item->findChildren<QWidget*>()) {
    child->setFocusPolicy(Qt::NoFocus);
    child->installEventFilter(this);
  }
}

void TFieldPosCustomDialog::FitContainer() {
  // A fixed container size makes the scroll area's range match the panel plus the margin.
  container_->setFixedSize(panel_->width() + kMargin, panel_->height() + kMargin);
}

bool TFieldPosCustomDialog::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
  // Only mouse, key and wheel events are handled here, and every other event passes on.
  if (!press && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove &&
      type != QEvent::KeyPress && type != QEvent::Wheel)
    return QDialog::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == panel_) {
    if (press) {
      // Attaching to the panel switches the handle to the panel's size limits. Its events are not
      // consumed, so the panel still receives them.
      handle_->Attach(panel_, false);
      handle_->SetLimits(
          QSize(TConditionLayout::kMinPanelWidth, TConditionLayout::kMinPanelHeight),
          QSize(TConditionLayout::kMaxPanelWidth, TConditionLayout::kMaxPanelHeight));
    }
    return false;
  }
  // Stand-ins never take input: a click on any part of an item selects the item.
  while (widget != nullptr && widget->parentWidget() != panel_) widget = widget->parentWidget();
  if (widget == nullptr) return false;
  if (press) {
    // The item limits are put back first, because a press on the panel had replaced them.
    handle_->SetLimits(QSize(TRectTracker::kMinimumSide, TRectTracker::kMinimumSide),
                       QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    handle_->Attach(widget, true);
  }
  // Every filtered event on an item is consumed, not just presses.
  return true;
}

// The order of items_ follows report.conditions, which is the order the handler relies on.
std::vector<TConditionPlaces> TFieldPosCustomDialog::Places() const {
  std::vector<TConditionPlaces> places;
  for (const Items& item : items_)
    places.push_back({PlaceOf(item.label), PlaceOf(item.control), PlaceOf(item.tip)});
  return places;
}

QSize TFieldPosCustomDialog::PanelSize() const {
  return panel_->size();
}

}  // namespace scr
