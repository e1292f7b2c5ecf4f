#pragma once
// Plain text: UTF-8 with a byte-order mark, the titles and then one line per row,
// cells apart by tabs, lines ended by CR LF. A tab or line break inside a cell
// becomes a blank, so every row stays one line.
#include "workbench/core/StreamExportWriter.h"

namespace scr {

class TTextExportWriter : public TStreamExportWriter {
 public:
  bool WriteTo(const TExportSource& source, std::ostream& out,
               TExportControl& control) const override;
};

}  // namespace scr
