#pragma once
// The service's log: one entry point callable from every thread, one file per day,
// each line "<YYYY-MM-DD HH:MM:SS>" + text, written by one writer thread.
#include <filesystem>
#include <string>
#include <string_view>

namespace scr {

// Queues one line (UTF-8). Before the folder is set, lines are kept and written
// once it is known.
void WriteLog(std::string_view text);
// Sets the folder of the daily files (created when missing).
void SetLogFolder(const std::filesystem::path& folder);
// Writes what is queued and ends the writer thread; WriteLog afterwards restarts nothing.
void StopLog();

}  // namespace scr
