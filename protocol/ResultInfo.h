#pragma once
// Response package builder: the outcome of one request, file facts, hexadecimal
// payloads and the recordset lines, built into a compressed body for
// PackageChannel::SendPackage. Fields and lines are UTF-8; the package text is
// converted to GB18030 as it is written (lines when they are added), so the
// body is the wire form.
//
// First package (BuildFull), lines joined by CR LF, the whole text trimmed:
//   <PACKAGE AFFECTEDCOUNT="n">
//       <VERIFYCODE> / verify code / </VERIFYCODE>              (indent 4, 4, 4)
//       <RESULTCODE> / result code / </RESULTCODE>              (indent 4, 6, 4)
//       ERRORCODE, ERRORINFO, AFFECTEDCOUNT like RESULTCODE
//       <FILEINFO docid="" filesize="0" crccode="0" extname="" >   (indent 4)
//       </FILEINFO>
//   <filedata data="HEX">                                        (indent 0)
//   </filedata>
//       <SYS_TIME> / YYYY-MM-DD HH:MM:SS / </SYS_TIME>          (only without lines)
//   ...recordset lines...
//     </PACKAGE>
// Follow-up package (BuildChunk): the same without FILEINFO; filedata only when
// there is file data, then <recorddata data="HEX"> </recorddata> only when there is
// record data.
//
// Escaping (every reader decodes the standard references):
//   - attribute values (VALUE of row elements, the FILEINFO attributes) are written
//     with &amp; &lt; &gt; &quot; for & < > ";
//   - element content (verify code, result code, error info, column names in
//     STRUCT) with &amp; &lt; &gt; for & < >.
//   Text without these characters is written unchanged.
//
// Recordset of a query (RecordSetWriter writes it):
//       <recordset>
//       <RECORDCOUNT> / n / </RECORDCOUNT>                      (indent 4)
//         <STRUCT>                                              (indent 6)
//           <FIELD>                                             (indent 8, per column)
//             <NAME> / name / </NAME>                           (indent 10)
//             <TYPE> / code / </TYPE>, <SIZE> / bytes / </SIZE>,
//             <ISNULL> / TRUE|FALSE (first row) / </ISNULL>
//           </FIELD>
//         </STRUCT>
//         <RECORD>                                              (indent 6, per row)
//           <tag ISNULL="FALSE" VALUE="text" ></tag>            (indent 8, per column)
//           <tag ISNULL="TRUE"  VALUE="null" ></tag>
//         </RECORD>
//       </recordset>
// A query without rows writes no recordset lines at all.
//
// Row elements, for readers: a RECORD holds exactly one element per STRUCT column,
// in STRUCT order, so readers match them to columns BY POSITION. The tag is the
// column name when the name can stand as a tag name; otherwise every character
// that cannot (blanks and control characters, = > / < & " ') is replaced by "_",
// a "_" is put in front of a name that does not begin with a letter, "_", ":" or
// a non-ASCII character, and an empty name becomes "_". The real name is the NAME
// of STRUCT. Columns of the same name are therefore also kept apart. Readers add
// a structure column per FIELD element: the NAME of a column without a name is
// whitespace-only content, which scanners do not report.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/CompressLevel.h"

namespace scr {

class SegmentedDeflater;

class TResultInfo {
 public:
  std::string resultCode;  // "SUCCESS", "FAIL", "failt!", the instance list, or empty
  int errorCode = 0;
  std::string errorInfo;
  int64_t affectedCount = 0;
  std::string verifyCode;  // the request's, unchanged
  std::string docId;
  int64_t fileSize = 0;
  uint32_t crcCode = 0;
  std::string extName;
  std::string fileData;    // upper-case hexadecimal
  std::string recordData;  // upper-case hexadecimal
  int64_t recordDataSize = 0;

  TResultInfo();

  // Appends one recordset line (UTF-8, written as given).
  void AddLine(std::string_view line);
  bool HasLines() const { return lines_.size() > kGap || segments_.deflater != nullptr; }
  void ClearLines();
  // The recordset lines of a packaged answer: the row count and recordDataSize.
  void AddPackagedRecordSet(int64_t rowCount);

  // Build the package from the fields and the lines, compress it, keep the body,
  // set the built flag and drop the lines. The service's current time goes into
  // SYS_TIME unless a time is given. Packages of all threads are built one at a time.
  void BuildFull();
  void BuildFull(std::string_view sysTime);
  void BuildChunk();
  void BuildChunk(std::string_view sysTime);

  bool Built() const { return built_; }
  const std::string& Body() const { return body_; }
  // Hands the body over (to the sender) and clears it here; the built flag stays.
  std::string TakeBody();
  // Bytes of the package text the body was compressed from.
  size_t TextSize() const { return textSize_; }
  // A body built elsewhere (by a chunk builder's thread) stands as this package's;
  // textSize is what it was compressed from, as far as the builder knows.
  void AdoptBody(std::string body, size_t textSize = 0);

  // How this package's body is compressed, in place of the process's setting.
  void UseCompressLevel(CompressLevel level) { ownLevel_ = level; }
  // How the bodies of every package of the process are compressed (auto at first).
  static void SetCompressLevel(CompressLevel level);
  static CompressLevel GetCompressLevel();
  // Text per segment of the rows of a large recordset (SegmentedDeflater's
  // default at first); a recordset below one segment is built whole.
  static void SetSegmentSize(size_t bytes);
  static size_t SegmentSize();

  // "YYYY-MM-DD HH:MM:SS", local time.
  static std::string CurrentSysTime();

 private:
  friend class RecordSetWriter;
  // The lines live in lines_ after a gap of kGap bytes, into which the package's
  // first lines are copied at build time, so that the text is compressed where it
  // was written.
  static constexpr size_t kGap = 2048;
  std::string& LineBuffer() { return lines_; }  // GB18030 bytes, CR LF after every line
  // Rows of a large recordset are compressed while they are written: once the
  // rows from rowsStart on fill a segment, they go to the segmented compressor
  // (the lines before them are kept for the front), and the buffer starts anew.
  void RowsWritten(size_t rowsStart);
  bool RowsInSegments() const { return segments_.deflater != nullptr; }
  // The recordset's first lines, known only after its rows: they go in front of
  // the segments.
  void SetRowsHead(std::string head) { rowsHead_ = std::move(head); }
  void Build(bool full, std::string_view sysTime);
  std::string Head(bool full, std::string_view sysTime) const;

  std::string lines_;
  // Owns the compressor of the rows' segments. Results are copied before their
  // rows are written or after they are built, never in between: a copy has none.
  struct Segments {
    std::unique_ptr<SegmentedDeflater> deflater;
    Segments();
    ~Segments();
    Segments(const Segments&) : Segments() {}
    Segments& operator=(const Segments&) { return *this; }
    Segments(Segments&&) noexcept;
    Segments& operator=(Segments&&) noexcept;
  };
  Segments segments_;
  std::string frontLines_;  // lines before the rows, when the rows went to segments
  std::string rowsHead_;
  std::string body_;
  size_t textSize_ = 0;  // of the text body_ was compressed from
  bool built_ = false;
  std::optional<CompressLevel> ownLevel_;
};

}  // namespace scr
