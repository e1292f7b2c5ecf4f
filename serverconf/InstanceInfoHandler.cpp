/*
 * Keeps the manager's table of worker status rows up to date from the text published in the shared
 * status slot. RefreshRows takes the slot text and passes it to ApplyText. ApplyText splits the
 * text into lines and fields with ListItems and updates rows found, or added, by name.
 */
#include "serverconf/InstanceInfoHandler.h"

#include "common/StringUtil.h"

namespace scr {

namespace {

// Lines as a string list reads them: CR LF or LF ends a line, and a final line
// break adds no empty line.
std::vector<std::string> ListItems(std::string_view text, char separator) {
  std::vector<std::string> items;
  size_t pos = 0;
  // Inner empty items are kept, so "a;;b" gives "a", "", "b". A trailing separator adds nothing,
  // so "a;" gives one item.
  while (pos < text.size()) {
    size_t end = text.find(separator, pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view item = text.substr(pos, end - pos);
    // Only line splitting strips the CR; field splitting leaves it in place.
    if (separator == '\n' && !item.empty() && item.back() == '\r') item.remove_suffix(1);
    items.emplace_back(item);
    pos = end + 1;
  }
  return items;
}

}  // namespace

TInstanceInfoHandler& TInstanceInfoHandler::Global() {
  static TInstanceInfoHandler handler;
  return handler;
}

void TInstanceInfoHandler::Open(const std::string& slotName) {
  slot_.OpenOrCreate(slotName);
}

bool TInstanceInfoHandler::RefreshRows() {
  if (slot_.ReadText().empty()) return false;
  ApplyText(slot_.TakeText());
  return true;
}

void TInstanceInfoHandler::ApplyText(std::string_view text) {
  for (const auto& line : ListItems(text, '\n')) {
    const auto fields = ListItems(line, ';');
    if (fields.size() < 2) continue;
    // The row is added before the state is checked, so "w1;x" still creates a row named w1 with
    // default values.
    TInstanceInfo* row = FindOrAdd(fields[0]);
    const auto state = ParseInt32(fields[1]);
    if (!state) continue;  // the row's other fields stay as they were
    row->state = *state;
    // Start and end are taken only together, when both fields are present.
    if (fields.size() > 3) {
      row->startTime = fields[2];
      row->endTime = fields[3];
    }
    if (fields.size() > 4) row->requestCount = fields[4];
    if (fields.size() > 5) row->instance = fields[5];
    if (fields.size() > 6) row->idleLimit = fields[6];
    // Encryption is cleared when a line omits it, unlike the other optional fields, which keep
    // their older values.
    row->encryption = fields.size() > 7 ? fields[7] : std::string();
  }
}

const TInstanceInfo* TInstanceInfoHandler::At(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return rows_[static_cast<size_t>(index)].get();
}

const TInstanceInfo* TInstanceInfoHandler::Find(std::string_view name) const {
  for (const auto& row : rows_) {
    if (IEquals(row->name, name)) return row.get();
  }
  return nullptr;
}

TInstanceInfo* TInstanceInfoHandler::FindOrAdd(std::string_view name) {
  for (const auto& row : rows_) {
    if (IEquals(row->name, name)) return row.get();
  }
  rows_.push_back(std::make_unique<TInstanceInfo>());
  rows_.back()->name = name;
  return rows_.back().get();
}

}  // namespace scr
