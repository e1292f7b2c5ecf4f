#pragma once
// The service's log: one entry point callable from every thread, one file per day,
// each line "<YYYY-MM-DD HH:MM:SS>" + text, written by one writer thread.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace scr {

// Queues one line (UTF-8). Before the folder is set, lines are kept (up to a
// bound) and written once it is known. Never waits for the disk.
void WriteLog(std::string_view text);
// Sets the folder of the daily files "logYYYYMMDD.txt" (created when missing).
void SetLogFolder(const std::filesystem::path& folder);
// Waits until every line queued before the call is written (returns at once
// while no folder is set).
void FlushLog();
// Writes what is queued and ends the writer thread; WriteLog afterwards restarts nothing.
// Also runs when the process exits normally.
void StopLog();

// Lines lost since the process started (the writer could not keep up, or a write failed).
uint64_t LogLinesDropped();

// The clock of the time stamps and of the file names; an empty function restores
// the system clock. For tests.
using LogClock = std::function<std::chrono::system_clock::time_point()>;
void SetLogClock(LogClock clock);

}  // namespace scr
