/*
 * Joins one condition control to a report condition so that what is entered ends up in the
 * condition's currentValue. The constructor connects the control's change signals by kind.
 * Initialize fills the control from paravalue and stores the rule's initial value, Clear resets
 * it, and SetItems and SetLookupValue fill it from outside. The junction is a child of its
 * control, and the condition must outlive it.
 */
#include "workbench/ui/UIJunction.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "workbench/core/ConditionValues.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/ui/LDComboBox.h"
#include "workbench/ui/MemoText.h"

namespace scr {
namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

// kind_ is read once here. The control must be the widget type its kind expects, since the casts
// below are used unchecked.
TUIJunction::TUIJunction(QWidget* control, int id, TReportDetail& condition)
    : QObject(control), control_(control), id_(id), condition_(condition), kind_(condition.Kind()) {
  Bind();
}

void TUIJunction::Store(const QString& value) {
  condition_.currentValue = value.toStdString();
}

void TUIJunction::Bind() {
  switch (kind_) {
    case kKindText:
    case kKindLookup: {
      auto* edit = qobject_cast<QLineEdit*>(control_);
      connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { Store(text); });
      // A lookup edit may carry a QAction named lookupButton; its trigger emits LookupRequested
      // with this junction.
      if (QAction* button = edit->findChild<QAction*>(QStringLiteral("lookupButton"))) {
        connect(button, &QAction::triggered, this, [this] { emit LookupRequested(this); });
      }
      break;
    }
    case kKindNumber:
      connect(qobject_cast<QLineEdit*>(control_), &QLineEdit::textChanged, this,
              [this](const QString& text) {
                const QString number = TConditionValues::NumberText(text);
                // Text that NumberText turns into nothing is not stored, so the last good number
                // stays.
                if (!number.isEmpty()) Store(number);
              });
      break;
    case kKindDate:
      connect(qobject_cast<QDateEdit*>(control_), &QDateEdit::dateChanged, this,
              [this](QDate date) { Store(TConditionValues::DateText(date)); });
      break;
    case kKindCheck:
      connect(qobject_cast<QCheckBox*>(control_), &QCheckBox::toggled, this,
              [this](bool on) { Store(Q(on ? condition_.yesvalue : condition_.novalue)); });
      break;
    case kKindDropDown:
    case kKindPickList: {
      auto* box = qobject_cast<TLDComboBox*>(control_);
      // Both the combo box's own Changed signal and an index change store its current Value.
      connect(box, &TLDComboBox::Changed, this, [this, box] { Store(box->Value()); });
      connect(box, &QComboBox::currentIndexChanged, this, [this, box] { Store(box->Value()); });
      break;
    }
    case kKindMemo:
      connect(qobject_cast<QPlainTextEdit*>(control_), &QPlainTextEdit::textChanged, this, [this] {
        Store(Q(MemoFromEditor(qobject_cast<QPlainTextEdit*>(control_)->toPlainText())));
      });
      break;
    case kKindOptions:
      if (auto* group = control_->findChild<QButtonGroup*>(QStringLiteral("options"))) {
        // Button ids serve as indexes into valuePairs; without a group named options, nothing is
        // bound.
        connect(group, &QButtonGroup::idClicked, this,
                [this](int index) { Store(Q(condition_.valuePairs.First(index))); });
      }
      break;
    default:
      break;
  }
}

void TUIJunction::Initialize(QDate today) {
  // This is worked out before the control is set, since setting it fires the handlers bound above.
  const QString initial = TConditionValues::Initial(condition_, today);
  switch (kind_) {
    case kKindText:
    case kKindLookup:
    case kKindNumber:
      qobject_cast<QLineEdit*>(control_)->setText(Q(condition_.paravalue));
      break;
    case kKindDate: {
      const QDate date = TConditionValues::ParseDate(Q(condition_.paravalue));
      // A paravalue that does not parse to a valid date shows today.
      qobject_cast<QDateEdit*>(control_)->setDate(date.isValid() ? date : today);
      break;
    }
    case kKindCheck:
      qobject_cast<QCheckBox*>(control_)->setChecked(condition_.paravalue == condition_.yesvalue);
      break;
    case kKindMemo:
      qobject_cast<QPlainTextEdit*>(control_)->setPlainText(MemoToEditor(condition_.paravalue));
      break;
    case kKindOptions:
      if (auto* group = control_->findChild<QButtonGroup*>(QStringLiteral("options"))) {
        // The index is paravalue's position among the second values; when the group has no button
        // with that id, nothing is checked.
        const int index = condition_.valuePairs.IndexOfSecond(condition_.paravalue);
        if (QAbstractButton* button = group->button(index)) button->setChecked(true);
      }
      break;
    default:
      break;
  }
  // The stored value is the rule's, whatever the control's handlers wrote meanwhile
  // (drop-downs keep the default until their list shows whether it is an item).
  Store(initial);
}

void TUIJunction::SetItems(const std::vector<std::pair<QString, QString>>& items) {
  auto* box = qobject_cast<TLDComboBox*>(control_);
  // Only drop-down controls take items; any other control leaves the call without effect.
  if (box == nullptr) return;
  box->clear();
  for (const auto& [shown, code] : items) box->AddPair(shown, code);
  // paravalue picks the entry by its shown text. The resulting Value is stored after clear and
  // refill have fired their handlers.
  box->SelectText(Q(condition_.paravalue));
  Store(box->Value());
}

void TUIJunction::SetLookupValue(const QString& value) {
  if (auto* edit = qobject_cast<QLineEdit*>(control_)) edit->setText(value);
  // It is stored directly as well, so the value lands even when the control is not a line edit.
  Store(value);
}

void TUIJunction::Clear(QDate today) {
  switch (kind_) {
    case kKindText:
    case kKindLookup:
      qobject_cast<QLineEdit*>(control_)->clear();
      break;
    case kKindNumber:
      qobject_cast<QLineEdit*>(control_)->setText(QStringLiteral("0"));
      break;
    case kKindMemo:
      qobject_cast<QPlainTextEdit*>(control_)->clear();
      break;
    case kKindDate:
      qobject_cast<QDateEdit*>(control_)->setDate(today);
      break;
    case kKindCheck:
      qobject_cast<QCheckBox*>(control_)->setChecked(false);
      break;
    case kKindDropDown:
    case kKindPickList:
      qobject_cast<TLDComboBox*>(control_)->ClearSelection();
      break;
    case kKindOptions:
      if (auto* group = control_->findChild<QButtonGroup*>(QStringLiteral("options"))) {
        if (QAbstractButton* checked = group->checkedButton()) {
          // An exclusive group keeps one button checked, so exclusivity is lifted while the
          // checked one is turned off.
          group->setExclusive(false);
          checked->setChecked(false);
          group->setExclusive(true);
        }
      }
      break;
    default:
      break;
  }
  // The cleared value comes from the rule and replaces whatever the handlers stored while the
  // control was reset.
  Store(TConditionValues::Cleared(condition_, today));
}

}  // namespace scr
