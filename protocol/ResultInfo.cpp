/*
 * Builds the compressed response package of one request. Recordset lines accumulate in lines_
 * behind a reserved gap of kGap bytes. At build time the head lines are copied into that gap, so
 * the text can be compressed where it was written. When a recordset's rows grow past a segment,
 * RowsWritten hands them to a SegmentedDeflater, keeping the lines before the rows in frontLines_.
 * Build then finishes the deflater with the head, the front lines and the recordset head.
 * Compression level and segment size are process-wide atomics, and every compression runs under
 * one process-wide mutex.
 */
#include "protocol/ResultInfo.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>

#include "common/StringUtil.h"
#include "common/TextCodec.h"
#include "protocol/SegmentedDeflater.h"
#include "protocol/TextEscape.h"
#include "protocol/ZlibCodec.h"

namespace scr {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// One package of all connections is joined and compressed at a time.
std::mutex& BuildLock() {
  // A function-local static, so it is created once and on first use.
  static std::mutex lock;
  return lock;
}

class HeadWriter {
 public:
  explicit HeadWriter(std::string& out) : out_(out) {}
  HeadWriter& Line(int indent, std::string_view text) {
    out_.append(static_cast<size_t>(indent), ' ');
    out_.append(text);
    out_.append(kCrLf);
    return *this;
  }
  // A line of content text (UTF-8), escaped and converted.
  HeadWriter& Content(int indent, std::string_view text) {
    out_.append(static_cast<size_t>(indent), ' ');
    AppendEscapedContent(out_, text);
    out_.append(kCrLf);
    return *this;
  }
  HeadWriter& Element(std::string_view name, int valueIndent, std::string_view value) {
    Line(4, "<" + std::string(name) + ">");
    Content(valueIndent, value);
    return Line(4, "</" + std::string(name) + ">");
  }

 private:
  std::string& out_;
};

std::atomic<int>& ProcessCompressLevel() {
  // The process level starts from CompressLevel's default and is read once, on first use.
  static std::atomic<int> level{CompressLevel().Level()};
  return level;
}

std::atomic<size_t>& ProcessSegmentSize() {
  static std::atomic<size_t> size{SegmentedDeflater::kDefaultSegmentSize};
  return size;
}

}  // namespace

void TResultInfo::SetSegmentSize(size_t bytes) {
  // A size of 0 is stored as 1, so a segment is never empty.
  ProcessSegmentSize().store(bytes > 0 ? bytes : 1, std::memory_order_relaxed);
}

size_t TResultInfo::SegmentSize() {
  return ProcessSegmentSize().load(std::memory_order_relaxed);
}

void TResultInfo::SetCompressLevel(CompressLevel level) {
  ProcessCompressLevel().store(level.Level(), std::memory_order_relaxed);
}

CompressLevel TResultInfo::GetCompressLevel() {
  return CompressLevel::Fixed(ProcessCompressLevel().load(std::memory_order_relaxed));
}

TResultInfo::TResultInfo() : lines_(kGap, ' ') {}
TResultInfo::Segments::Segments() = default;
TResultInfo::Segments::~Segments() = default;
TResultInfo::Segments::Segments(Segments&&) noexcept = default;
TResultInfo::Segments& TResultInfo::Segments::operator=(Segments&&) noexcept = default;

void TResultInfo::RowsWritten(size_t rowsStart) {
  auto& deflater = segments_.deflater;
  // Before the first segment the rows start at rowsStart; after it the buffer holds nothing but
  // rows behind the gap.
  const size_t from = deflater ? kGap : rowsStart;
  // E.g. with a 1 MiB segment and rowsStart 2100, the first hand-off comes once the buffer reaches
  // 2100 bytes plus 1 MiB.
  if (lines_.size() - from < (deflater ? deflater->SegmentSize() : SegmentSize())) return;
  if (!deflater) {
    deflater = std::make_unique<SegmentedDeflater>(GetCompressLevel(), SegmentSize());
    // The lines between the gap and the rows are kept so Build can put them in front of the
    // segments.
    frontLines_.assign(lines_, kGap, rowsStart - kGap);
  }
  std::string next = deflater->SpareBuffer();
  // Room for the gap, a segment and 64 KiB more, so appending the row that crosses the boundary
  // does not reallocate.
  next.reserve(kGap + deflater->SegmentSize() + (size_t{64} << 10));
  next.assign(kGap, ' ');
  deflater->Add(std::move(lines_), from);
  lines_ = std::move(next);
}

void TResultInfo::AddLine(std::string_view line) {
  // ASCII bytes are the same in GB18030, so only text with other characters is converted.
  if (IsAscii(line)) {
    lines_.append(line);
  } else {
    lines_.append(Utf8ToGb18030(line));
  }
  lines_.append(kCrLf);
}

void TResultInfo::ClearLines() {
  // The gap is restored and the segment state dropped, so the object can collect a new set of
  // lines.
  lines_.assign(kGap, ' ');
  segments_.deflater.reset();
  frontLines_.clear();
  rowsHead_.clear();
}

void TResultInfo::AddPackagedRecordSet(int64_t rowCount) {
  AddLine("    <recordset>");
  AddLine("    <RECORDCOUNT>");
  AddLine("    " + std::to_string(rowCount));
  AddLine("    </RECORDCOUNT>");
  AddLine("    </recordset>");
  AddLine("<recordinfo recorddatasize=\"" + std::to_string(recordDataSize) + "\">");
  AddLine("</recordinfo>");
}

std::string TResultInfo::CurrentSysTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's tm instead of a shared one; the 19-character result fits the
  // 32-byte buffer.
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

void TResultInfo::BuildFull() {
  Build(true, CurrentSysTime());
}
void TResultInfo::BuildFull(std::string_view sysTime) {
  Build(true, sysTime);
}
void TResultInfo::BuildChunk() {
  Build(false, CurrentSysTime());
}
void TResultInfo::BuildChunk(std::string_view sysTime) {
  Build(false, sysTime);
}

std::string TResultInfo::TakeBody() {
  std::string body = std::move(body_);
  // The moved-from string is cleared so Body() is empty afterwards.
  body_.clear();
  return body;
}

void TResultInfo::AdoptBody(std::string body, size_t textSize) {
  body_ = std::move(body);
  textSize_ = textSize;
  lines_.clear();
  built_ = true;
}

// The lines before the recordset lines; the first line's indent is already trimmed.
std::string TResultInfo::Head(bool full, std::string_view sysTime) const {
  std::string out;
  // A first guess at the size: fixed lines plus the fields that can be long.
  out.reserve(512 + errorInfo.size() + fileData.size() + recordData.size());
  HeadWriter w(out);
  const std::string affected = std::to_string(affectedCount);
  w.Line(0, "<PACKAGE AFFECTEDCOUNT=\"" + affected + "\">");
  w.Line(4, "<VERIFYCODE>").Content(4, verifyCode).Line(4, "</VERIFYCODE>");
  w.Element("RESULTCODE", 6, resultCode);
  w.Element("ERRORCODE", 6, std::to_string(errorCode));
  w.Element("ERRORINFO", 6, errorInfo);
  w.Element("AFFECTEDCOUNT", 6, affected);
  if (full) {
    out.append("    <FILEINFO ");
    // Each attribute is followed by a blank, which gives the trailing blank before ">" in the
    // layout.
    const std::pair<const char*, std::string> attrs[] = {{"docid", docId},
                                                         {"filesize", std::to_string(fileSize)},
                                                         {"crccode", std::to_string(crcCode)},
                                                         {"extname", extName}};
    for (const auto& [name, value] : attrs) {
      out.append(name).append("=\"");
      AppendEscapedAttribute(out, value);
      out.append("\" ");
    }
    out.append(">").append(kCrLf);
    w.Line(4, "</FILEINFO>");
  }
  // A full package always has filedata, even empty; a chunk has it only when there is file data.
  if (full || !fileData.empty()) {
    out.append("<filedata data=\"");
    AppendEscapedAttribute(out, fileData);
    out.append("\">").append(kCrLf);
    w.Line(0, "</filedata>");
  }
  if (!full && !recordData.empty()) {
    out.append("<recorddata data=\"");
    AppendEscapedAttribute(out, recordData);
    out.append("\">").append(kCrLf);
    w.Line(0, "</recorddata>");
  }
  // SYS_TIME is written only when the package has no recordset lines.
  if (!HasLines()) w.Element("SYS_TIME", 6, sysTime);
  return out;
}

void TResultInfo::Build(bool full, std::string_view sysTime) {
  std::string head = Head(full, sysTime);
  // This package's own level, if set, wins over the process setting.
  const CompressLevel level = ownLevel_.value_or(GetCompressLevel());
  static constexpr std::string_view kFoot = "  </PACKAGE>";
  if (segments_.deflater) {
    // The rows' segments are compressed or under way; what is known only now goes
    // in front of them.
    head.append(frontLines_).append(rowsHead_);
    lines_.append(kFoot);
    // The gap bytes at the start of lines_ are not part of the text, so kGap is subtracted.
    textSize_ = segments_.deflater->TextSize() + head.size() + lines_.size() - kGap;
    {
      std::lock_guard<std::mutex> guard(BuildLock());
      body_ = segments_.deflater->Finish(head, std::string_view(lines_).substr(kGap));
    }
    built_ = true;
    ClearLines();
    return;
  }
  {
    std::lock_guard<std::mutex> guard(BuildLock());
    // E.g. a 600-byte head is copied to offset 1448, ending right where the lines begin, and
    // compression starts at 1448.
    if (head.size() <= kGap) {
      // Compress in place: the head goes into the gap before the lines.
      const size_t start = kGap - head.size();
      std::memcpy(lines_.data() + start, head.data(), head.size());
      lines_.append(kFoot);
      textSize_ = lines_.size() - start;
      body_ = ZlibCompress(std::string_view(lines_).substr(start), level);
    } else {
      // A head longer than the gap is joined with the lines in a new string instead.
      std::string text;
      text.reserve(head.size() + lines_.size() - kGap + kFoot.size());
      text.append(head).append(std::string_view(lines_).substr(kGap)).append(kFoot);
      textSize_ = text.size();
      body_ = ZlibCompress(text, level);
    }
  }
  built_ = true;
  // The lines are replaced by a fresh gap, so a second build would hold no recordset lines.
  lines_ = std::string(kGap, ' ');
}

}  // namespace scr
