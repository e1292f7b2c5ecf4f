#pragma once
// A widget given the object name of its control, so tests and screenshots find it.
#include <QString>

namespace scr {

template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace scr
