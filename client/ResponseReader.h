#pragma once
// Reads the text of one response package into a TPaxRec, keeps the facts the query
// operations need (check code, record-data size, file facts), hands the hexadecimal
// payloads to sinks, and fills a result table from a reading.
//
// The head of the package is read with the XML scanner. The rows are read by a
// parser of their own: each row element is "<" column name, ISNULL and VALUE
// attributes, and its end tag, and a column name as the database gives it need not
// be a valid tag name ("?column?", "count(*)", "a b"). A row holds one element per
// column in the structure's order, so an element is matched first against the
// column expected at its position (its raw name, or the stand-in tag the writer
// makes of it), then by name, and a tag that names no column takes the column at
// its position.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "client/PaxRec.h"
#include "client/ResultTable.h"

namespace scr {

class XmlScanner;

class ResponseReader {
 public:
  using PayloadSink = std::function<void(std::string_view hex)>;
  using NoteSink = std::function<void(std::string_view)>;

  // Clears the reading state and the TPaxRec, then reads the trimmed text.
  void ReadResponse(std::string_view text);

  TPaxRec& Rec() { return rec_; }
  const TPaxRec& Rec() const { return rec_; }

  // Content of the last VERIFYCODE.
  const std::string& CheckCode() const { return checkCode_; }
  // From the last recordinfo and FILEINFO; kept until a response carries new ones.
  int64_t RecordDataSize() const { return recordDataSize_; }
  const std::string& FileDocId() const { return fileDocId_; }
  int64_t FileCrc() const { return fileCrc_; }
  int64_t FileSize() const { return fileSize_; }
  const std::string& FileExtension() const { return fileExt_; }

  void SetRecordDataSink(PayloadSink sink) { recordDataSink_ = std::move(sink); }
  void SetFileSink(PayloadSink sink) { fileSink_ = std::move(sink); }
  void SetNoteSink(NoteSink sink) { noteSink_ = std::move(sink); }
  // Decimal separator of floating-point values.
  void SetDecimalSeparator(char separator) { decimalSeparator_ = separator; }

  // Rebuilds the table from the structure of rec and appends all its rows.
  bool FillResultSet(const TPaxRec& rec, ResultTable& table) const;
  // The two steps of FillResultSet (they throw on a failure).
  static void SetColumns(const TPaxFields& columns, ResultTable& table);
  static void AppendRows(const TPaxRec& rec, ResultTable& table);

  // Reading in steps, for text that arrives piece by piece (RowStreamReader).
  // Clears the reading state and the TPaxRec and reads the head of text up to its
  // first row start tag; the position after that tag, or npos when text has none.
  size_t ReadHead(std::string_view text);
  // Reads rows into into from pos until a tag starts at or after stop; element is
  // the position of the next column element in into's last row. The position
  // reached, or npos when the reading ended at a tag that does not close within
  // text; resume, when given, is then set to where that tag starts.
  size_t ReadRowRange(std::string_view text, size_t pos, size_t stop, TPaxRec& into,
                      size_t& element, size_t* resume = nullptr) const;

  // Trims, then "&l&t;" -> "<", "&g&t;" -> ">", "&q&u;" -> '"'.
  static std::string UnescapeValue(std::string_view text);

 private:
  void OnStartTag(const XmlScanner& scanner);
  void OnContent(std::string_view text);
  // Reads the rows from pos to the end of text; the scanner is not used there.
  void ReadRows(std::string_view text, size_t pos);
  void SetValue(TPaxField& field, std::string_view value) const;
  void Note(std::string_view text) const {
    if (noteSink_) noteSink_(text);
  }

  TPaxRec rec_;
  int state_ = 0;
  std::string currentTag_;
  std::string checkCode_;
  int64_t recordDataSize_ = 0;
  std::string fileDocId_;
  int64_t fileCrc_ = 0;
  int64_t fileSize_ = 0;
  std::string fileExt_;
  char decimalSeparator_ = '.';
  PayloadSink recordDataSink_;
  PayloadSink fileSink_;
  NoteSink noteSink_;
};

}  // namespace scr
