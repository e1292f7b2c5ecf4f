#pragma once
// Prints decoded packets and result tables for people.
#include <ostream>
#include <string_view>

#include "client/ResultTable.h"
#include "tools/qbwire/PacketDecoder.h"

namespace scr::qbwire {

struct ReportOptions {
  bool showText = true;  // the package text under each packet
};

// One packet: where it stands, its length, trailer and check results, its text.
// label names the direction ("client -> service"); empty derives it from the trailer.
void PrintPacket(std::ostream& out, const WirePacket& packet, int number, std::string_view label,
                 const ReportOptions& options);

// The table with aligned columns; nulls shown as "NULL".
void PrintTable(std::ostream& out, const ResultTable& table);

}  // namespace scr::qbwire
