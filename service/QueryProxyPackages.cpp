// The executor's packaged answers: SELECT_PACKAGE (one query as a flat dataset
// file) and SELECT_PRD (a scheme's tree as a nested one), and the follow-up
// packages that carry the file in chunks.
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "common/Hex.h"
#include "common/Log.h"
#include "platform/db/DbConnection.h"
#include "protocol/DatasetWriter.h"
#include "protocol/Request.h"
#include "protocol/ResultInfo.h"
#include "protocol/WireCoding.h"
#include "serverconf/Instance.h"
#include "service/PrdCollection.h"
#include "service/QueryProxy.h"
#include "service/ServiceFileTag.h"

namespace scr {

namespace {

constexpr const char* kSuccess = "SUCCESS";
constexpr const char* kFail = "FAIL";
constexpr const char* kSaveFailed = "failt!";
constexpr int kErrorFailed = -2;
constexpr int kErrorSave = -8;
constexpr int kErrorChunk = -1;
// Name of the one table of a SELECT_PACKAGE file.
constexpr const char* kPackageTable = "result";

std::string StatementAt(const TRequest& request, size_t index) {
  return index < request.statements.size() ? request.statements[index] : std::string();
}

// An instance name as one part of a file name.
std::string FileNamePart(std::string name) {
  for (char& c : name) {
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  }
  if (name == "." || name == "..") name = "_";
  return name;
}

// The follow-up of a packaged answer that carries one chunk of its file.
std::string ChunkBody(const std::string& verifyCode, std::string_view bytes) {
  TResultInfo chunk;
  chunk.verifyCode = verifyCode;
  chunk.resultCode = kSuccess;
  AppendHex(chunk.recordData, bytes);
  chunk.BuildChunk();
  return chunk.TakeBody();
}

void RemoveFile(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

}  // namespace

std::filesystem::path TQueryProxy::PackageFilePath() const {
  return tempFolder_ / (FileNamePart(InstanceName()) + "_" + slotText_ + "_" +
                        TServiceFileTag::Current() + ".dat");
}

void TQueryProxy::BuildSchemeTrees(const TInstance& instance) {
  chosenTree_ = nullptr;
  schemeTrees_.reset();
  schemeTrees_ = std::make_unique<TPrdCollection>(instance.schemes, slotText_);
}

bool TQueryProxy::StartChunks(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    error = "the package file was not written: " + file.string();
    return false;
  }
  return chunks_.Open(file, true, &error);
}

bool TQueryProxy::SaveSchemePackage(TSeaPrd& tree) {
  bool saved = false;
  try {
    EndChunks();
    const std::filesystem::path file = PackageFilePath();
    RemoveFile(file);
    std::string error;
    saved = tree.Package(*connection_, file, error) && StartChunks(file, error);
    if (!saved) {
      WriteLog("转换内存集时出现错误：" + error);
      RemoveFile(file);
    }
  } catch (const std::exception& e) {
    WriteLog(std::string("转换内存集时出现错误：") + e.what());
    saved = false;
  }
  return saved;
}

// The rows go into the package file while they come from the database. A query
// the database fails answers as a failed query. A file that cannot be written
// answers as a package that could not be saved, with the query's row count: the
// rest of the rows is still read, only counted. When the query has run, the
// connection is opened again.
void TQueryProxy::SelectPackage(const TRequest& request, TResultInfo& result) {
  EndChunks();
  const std::filesystem::path file = PackageFilePath();
  RemoveFile(file);
  DatasetWriter writer;  // removes its file unless finished
  writer.AddTable(kPackageTable);
  // At most 16 follow-ups (8 MiB of the file) wait here built; the rest are built
  // from the file when their turn comes.
  constexpr size_t kPrebuiltChunks = 16;
  prebuilt_ =
      std::make_unique<ChunkPrebuilder>(ChunkedFile::kChunkSize, kPrebuiltChunks,
                                        [verifyCode = request.verifyCode](std::string_view bytes) {
                                          return ChunkBody(verifyCode, bytes);
                                        });
  writer.SetTee([this](std::string_view bytes) {
    if (prebuilt_) prebuilt_->Append(bytes);
  });
  bool open = false;
  bool writing = true;
  int64_t rows = 0;
  const auto write = [&](const DbResultSet& part) {
    if (writing && !open) open = writer.SetColumns(0, part.Columns()) && writer.Open(file);
    writing = writing && open;
    for (size_t r = 0; writing && r < part.RowCount(); ++r) writing = writer.WriteRow(part, r);
  };
  DbResultSet batch;
  int code = kOpenFailed;
  try {
    code = StreamQuery(StatementAt(request, 0), batch, [&](const DbResultSet& part) {
      write(part);
      rows += static_cast<int64_t>(part.RowCount());
      return true;
    });
  } catch (const std::exception& e) {
    LogStatementError(StatementAt(request, 0), e.what());
  }
  if (code != kOpenOk) {
    EndChunks();
    RemoveFile(file);
    Fail(result, kErrorFailed, true);
    return;
  }
  write(batch);  // the columns of a result without rows
  std::string error;
  const bool saved = writing && writer.Finish() && StartChunks(file, error);
  if (!saved) {
    EndChunks();
    WriteLog("保存内存集时出现错误: " + (error.empty() ? writer.Error() : error));
    RemoveFile(file);  // a partial file, a full disk's
  }
  Reconnect();
  AnswerPackaged(result, rows, saved);
}

void TQueryProxy::SelectPrd(const TRequest& request, TResultInfo& result) {
  const std::string slnId = StatementAt(request, 0);
  const std::string sql = StatementAt(request, 1);
  TSeaPrd* tree = schemeTrees_ ? schemeTrees_->FindByScheme(slnId) : nullptr;
  if (tree == nullptr || !connection_) {
    // No such scheme: the answer carries no text.
    Fail(result, kErrorFailed, false);
    return;
  }
  chosenTree_ = tree;
  std::string error;
  if (!tree->Open(*connection_, sql, error)) {
    LogStatementError(sql, error);
    Fail(result, kErrorFailed, true);
    return;
  }
  const auto rowCount = static_cast<int64_t>(tree->Rows().RowCount());
  AnswerPackaged(result, rowCount, SaveSchemePackage(*tree));
}

void TQueryProxy::AnswerPackaged(TResultInfo& result, int64_t rowCount, bool saved) {
  Succeed(result);
  result.recordDataSize = saved ? static_cast<int64_t>(chunks_.Size()) : 0;
  if (!saved) {
    result.resultCode = kSaveFailed;
    result.errorCode = kErrorSave;
  }
  result.AddPackagedRecordSet(rowCount);
  result.BuildFull();
}

// ---------------------------------------------------------------------------
// Follow-up packages

bool TQueryProxy::HasMoreChunks() {
  switch (lastOperation_) {
    case kOpSelectPackage:
    case kOpSelectPrd:
    case kOpFileLoadBegin:
      if (chunks_.HasMore()) return true;
      break;
    default:
      break;
  }
  // The answer is complete (or another request came): a package file goes now.
  EndChunks();
  return false;
}

std::unique_ptr<TResultInfo> TQueryProxy::NextChunk() {
  auto result = std::make_unique<TResultInfo>();
  result->verifyCode = lastRequest_.verifyCode;
  result->resultCode = kFail;
  result->errorCode = kErrorChunk;
  if (lastRequest_.operation == kOpFileLoadBegin) {
    result->UseCompressLevel(WireCoding::ForBody(TResultInfo::GetCompressLevel(),
                                                 wireRate_ ? wireRate_() : std::nullopt));
  }
  if (prebuilt_ && chunks_.HasMore()) {
    if (std::optional<std::string> body = prebuilt_->Take(chunks_.ChunksSent())) {
      std::string error;
      if (chunks_.SkipChunk(&error)) {
        // A chunk built ahead is a whole one: its text is mostly the hex of its bytes.
        result->AdoptBody(std::move(*body), 2 * ChunkedFile::kChunkSize);
        return result;
      }
      WriteLog("读取数据块时出现错误: " + error);
    }
  }
  try {
    std::string& payload =
        lastRequest_.operation == kOpFileLoadBegin ? result->fileData : result->recordData;
    std::string error;
    if (chunks_.ReadNextHex(payload, &error)) {
      result->resultCode = kSuccess;
      result->errorCode = 0;
    } else {
      WriteLog("读取数据块时出现错误: " + error);
    }
  } catch (const std::exception&) {
    // The FAIL / -1 package goes out; the series has ended.
    EndChunks();
  }
  result->BuildChunk();
  return result;
}

void TQueryProxy::EndChunks() {
  prebuilt_.reset();
  chunks_.Close();
}

void TQueryProxy::AbandonChunks() {
  EndChunks();
}

}  // namespace scr
