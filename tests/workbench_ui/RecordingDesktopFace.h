#pragma once
// A desktop face for tests: records every message and question, answers
// questions and file pickers from queues set up by the test.
#include <QStringList>
#include <deque>

#include "workbench/core/DesktopFace.h"

namespace scr::test {

class TRecordingDesktopFace : public TDesktopFace {
 public:
  QStringList messages;
  QStringList questions;
  std::deque<bool> answers;  // empty: yes
  std::deque<QString> openPicks;  // empty: cancelled
  std::deque<QString> savePicks;
  std::deque<int> saveFilterIndexes;  // 0-based entries of the offered filter
  QString lastSaveFilter;
  QString lastSaveStart;
  QStringList opened;
  bool canOpen = true;  // false: the desktop has no program for the file

  void ShowMessage(const QString& text, TMessageKind, const QString&) override { messages << text; }
  bool Ask(const QString& text, const QString&, bool) override {
    questions << text;
    if (answers.empty()) return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  QString PickOpenFile(const QString&, const QString&, const QString&) override {
    if (openPicks.empty()) return {};
    const QString pick = openPicks.front();
    openPicks.pop_front();
    return pick;
  }
  QString PickSaveFile(const QString&, const QString& startPath, const QString& filter,
                       QString* chosenFilter) override {
    lastSaveFilter = filter;
    lastSaveStart = startPath;
    if (savePicks.empty()) return {};
    const QString pick = savePicks.front();
    savePicks.pop_front();
    if (chosenFilter) {
      const QStringList entries = filter.split(";;");
      int index = 0;
      if (!saveFilterIndexes.empty()) {
        index = saveFilterIndexes.front();
        saveFilterIndexes.pop_front();
      }
      *chosenFilter = entries.value(index);
    }
    return pick;
  }
  QString PickFolder(const QString&, const QString&) override { return {}; }
  bool OpenWithDesktop(const QString& path) override {
    opened << path;
    return canOpen;
  }
};

}  // namespace scr::test
