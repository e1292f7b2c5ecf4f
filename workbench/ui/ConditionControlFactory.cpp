/*
 * Maps a condition's kind to a new Qt control parented to the given widget. Most kinds get an
 * input control tinted with ValueColor. Check boxes, separator frames and option groups return
 * early without the tint; the option group instead paints the supplied background. Any other kind
 * yields nullptr, which the caller must handle.
 */
#include "workbench/ui/ConditionControlFactory.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>

#include "workbench/reports/ReportDefine.h"
#include "workbench/ui/LDComboBox.h"

namespace scr {
namespace {

// Both Base (edit field backgrounds) and Button (combo and button faces) are set, so the tint
// shows whichever role the control paints with.
void Colour(QWidget* control, const QColor& color) {
  QPalette palette = control->palette();
  palette.setColor(QPalette::Base, color);
  palette.setColor(QPalette::Button, color);
  control->setPalette(palette);
}

QWidget* OptionGroup(const TReportDetail& c, const QColor& background, QWidget* parent) {
  auto* box = new QGroupBox(parent);
  box->setFlat(true);  // a line along the top instead of a frame
  // Without auto-fill the group box would not paint its Window colour, and the background passed
  // in would not show.
  box->setAutoFillBackground(true);
  QPalette palette = box->palette();
  palette.setColor(QPalette::Window, background);
  box->setPalette(palette);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(4, 2, 4, 2);
  auto* group = new QButtonGroup(box);
  group->setObjectName(QStringLiteral("options"));
  // Radios are laid out two per row, with pair i at row i/2, column i%2; five pairs fill rows
  // 0,0,1,1,2 and columns 0,1,0,1,0. Button id i equals the pair index, so checkedId() maps
  // straight back to a pair and gives -1 when none is checked.
  const TValuePairCollection& pairs = c.valuePairs;
  for (int i = 0; i < pairs.Count(); ++i) {
    auto* radio = new QRadioButton(QString::fromStdString(pairs.Second(i)), box);
    group->addButton(radio, i);
    grid->addWidget(radio, i / 2, i % 2);
  }
  return box;
}

}  // namespace

QWidget* TConditionControlFactory::Create(const TReportDetail& c, const QColor& background,
                                          QWidget* parent) {
  QWidget* control = nullptr;
  switch (c.Kind()) {
    case kKindText:
      control = new QLineEdit(parent);
      break;
    case kKindNumber: {
      auto* edit = new QLineEdit(parent);
      auto* validator = new QDoubleValidator(edit);
      // StandardNotation refuses exponent forms such as 1e5. The C locale fixes '.' as the decimal
      // separator whatever the system locale.
      validator->setNotation(QDoubleValidator::StandardNotation);
      validator->setLocale(QLocale::c());
      edit->setValidator(validator);
      edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      control = edit;
      break;
    }
    case kKindDate: {
      auto* date = new QDateEdit(parent);
      date->setCalendarPopup(true);
      date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
      control = date;
      break;
    }
    case kKindCheck:
      return new QCheckBox(QString::fromStdString(c.paraname), parent);
    case kKindDropDown:
      control = new TLDComboBox(false, parent);
      break;
    case kKindLookup: {
      auto* edit = new QLineEdit(parent);
      QAction* button =
          edit->addAction(edit->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                          QLineEdit::TrailingPosition);
      button->setObjectName(QStringLiteral("lookupButton"));
      control = edit;
      break;
    }
    case kKindPickList:
      control = new TLDComboBox(true, parent);
      break;
    case kKindMemo: {
      auto* memo = new QPlainTextEdit(parent);
      memo->setLineWrapMode(QPlainTextEdit::NoWrap);
      memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      // Tab moves to the next control instead of inserting a tab character into the memo.
      memo->setTabChangesFocus(true);
      control = memo;
      break;
    }
    case kKindLine: {
      auto* line = new QFrame(parent);
      line->setFrameShape(QFrame::Box);
      line->setFrameShadow(QFrame::Sunken);
      return line;
    }
    case kKindOptions:
      return OptionGroup(c, background, parent);
    default:
      return nullptr;
  }
  Colour(control, ValueColor());
  return control;
}

}  // namespace scr
