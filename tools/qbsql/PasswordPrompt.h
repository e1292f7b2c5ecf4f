#pragma once
// Asks for a password on the controlling terminal without echoing it. Ctrl-C at
// the prompt ends the program with the terminal put back.
#include <optional>
#include <string>

namespace scr::qbsql {

// Nothing when there is no terminal to ask on, or the input ended.
std::optional<std::string> PromptPassword(const std::string& prompt);

}  // namespace scr::qbsql
