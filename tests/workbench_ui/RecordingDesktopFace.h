#pragma once
// A desktop face for tests: records every message, answers questions and file
// pickers from queues filled by the test, and never opens a window.
#include <QString>
#include <QStringList>
#include <deque>

#include "workbench/core/DesktopFace.h"

namespace scr::test {

class RecordingDesktopFace : public TDesktopFace {
 public:
  QStringList messages;
  QStringList questions;
  std::deque<bool> answers;   // empty: "no"
  std::deque<QString> files;  // empty: cancelled

  void ShowMessage(const QString& text, TMessageKind, const QString&) override { messages << text; }
  bool Ask(const QString& text, const QString&, bool) override {
    questions << text;
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  QString PickOpenFile(const QString&, const QString&, const QString&) override { return Next(); }
  QString PickSaveFile(const QString&, const QString&, const QString&, QString*) override {
    return Next();
  }
  QString PickFolder(const QString&, const QString&) override { return Next(); }
  bool OpenWithDesktop(const QString&) override { return true; }

 private:
  QString Next() {
    if (files.empty()) return {};
    QString file = files.front();
    files.pop_front();
    return file;
  }
};

}  // namespace scr::test
