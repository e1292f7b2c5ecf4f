/*
 * Acts as an application-wide event filter. On the first Show of a top-level dialog or main window
 * whose class name starts with T, it marks the widget with the scr_translated property and has the
 * language translate it. Later shows see the mark and skip the widget.
 */
#include "workbench/lang/FormLanguageHook.h"

#include <QDialog>
#include <QEvent>
#include <QMainWindow>

#include "workbench/lang/FormTranslator.h"
#include "workbench/lang/Language.h"

namespace scr {

namespace {

constexpr const char* kTranslated = "scr_translated";

}  // namespace

TFormLanguageHook::TFormLanguageHook(TLanguage& language, QObject* parent)
    : QObject(parent), language_(language) {}

bool TFormLanguageHook::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show) return false;
  auto* form = qobject_cast<QWidget*>(watched);
  if (!form || !form->isWindow() || form->property(kTranslated).toBool()) return false;
  if (!qobject_cast<QDialog*>(form) && !qobject_cast<QMainWindow*>(form)) return false;
  if (!TFormTranslator::ClassName(form).startsWith('T')) return false;
  form->setProperty(kTranslated, true);
  language_.TranslateForm(form);
  // Always returns false, so the show event still reaches the form untouched.
  return false;
}

}  // namespace scr
