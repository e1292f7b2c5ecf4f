#pragma once
// Comma-separated values after RFC 4180 with the client programs' field rule:
// UTF-8 with a byte-order mark, a title line, one line per row, CR LF; a null is
// an empty field, an empty text a quoted one.
#include "workbench/core/StreamExportWriter.h"

namespace scr {

class TCsvExportWriter : public TStreamExportWriter {
 public:
  bool WriteTo(const TExportSource& source, std::ostream& out,
               TExportControl& control) const override;
};

}  // namespace scr
