#pragma once
// The clipboard texts of a grid's selected area: tab-separated lines with the
// titles first (a cell holding a tab, a line break or a quote is quoted, doubled
// quotes inside, as spreadsheets read it), and optionally an HTML table. Made from
// the result table's cells, so it can run off the window's thread; stops early
// when asked.
#include <QString>
#include <atomic>
#include <functional>

#include "workbench/core/GridSnapshot.h"

struct TCopyText {
  QString text;
  QString html;  // empty unless asked for
};

// Past this many cells the copy runs off the window's thread with progress and a
// cancel, and carries no HTML table.
inline constexpr size_t kCopyCellsInline = 100000;

// progress gets the rows done now and then. False when stop was set.
bool BuildCopyText(const TGridSnapshot& snapshot, bool withHtml, TCopyText& out,
                   const std::atomic<bool>* stop = nullptr,
                   const std::function<void(size_t rowsDone)>& progress = {});
