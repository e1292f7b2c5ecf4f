// The executor's document archive: uploads in blocks into a temporary file of the
// worker (FILE_SEND_BEGIN, FILE_SEND_DATA), proven by CRC and size and filed at
// FILE_SEND_FINISH as a plain file (load mode 0) or as a document version (load
// modes 1 to 3); downloads (FILE_LOAD_BEGIN) answer the file facts and hand the
// file to the follow-up packages.
//
// Every path that a request names is resolved inside its folder (the archive root,
// the store folder, the temporary folder); "..", absolute paths and links are
// refused. The temporary upload file carries the worker's slot in its name, so a
// worker never touches another worker's upload.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/Log.h"
#include "common/StringUtil.h"
#include "platform/db/DbConnection.h"
#include "protocol/FileCrc32.h"
#include "protocol/Request.h"
#include "protocol/ResultInfo.h"
#include "serverconf/BroadMessage.h"
#include "serverconf/Instance.h"
#include "service/DocIdCreator.h"
#include "service/DocPathHandler.h"
#include "service/PathGuard.h"
#include "service/QueryProxy.h"

namespace scr {

namespace fs = std::filesystem;

namespace {

constexpr int kErrorFailed = -2;

enum LoadMode { kPlainFile = 0, kNewDocument = 1, kNewVersion = 2, kReplaceVersion = 3 };

// The temporary upload file of one worker: "upload" + slot + "_" + the name part of
// the request's file name, in the temporary folder.
bool UploadFilePath(const fs::path& tempFolder, const std::string& slot,
                    const std::string& fileName, fs::path& out, std::string& error) {
  std::string name;
  if (!TPathGuard::NamePart(fileName, name, &error)) return false;
  return TPathGuard::Resolve(tempFolder, "upload" + slot + "_" + name, out, &error);
}

// Copies the upload to its target, replacing an existing file.
bool CopyToTarget(const fs::path& from, const fs::path& to, std::string& error) {
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(to, ec))) {
    error = "the target is a folder: " + to.string();
    return false;
  }
  if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) || ec) {
    error = "cannot copy to " + to.string() + (ec ? ": " + ec.message() : std::string());
    return false;
  }
  return true;
}

void Refused(const std::string& why) {
  WriteLog("拒绝请求中的文件路径: " + why);
}

}  // namespace

// ---------------------------------------------------------------------------
// Uploads

void TQueryProxy::BeginUpload(const TRequest& request, TResultInfo& result) {
  upload_.Close();
  fs::path file;
  std::string error;
  if (!UploadFilePath(tempFolder_, slotText_, request.fileName, file, error)) {
    Refused(error);
  } else if (upload_.Begin(file, &error)) {
    Succeed(result);
    return;
  }
  lastError_ = error;
  Fail(result, kErrorFailed, false);
}

void TQueryProxy::WriteUpload(const TRequest& request, TResultInfo& result) {
  std::string error = "the upload block holds no data";
  size_t appended = 0;
  if (upload_.AppendHex(TrimView(request.recordData), appended, &error) && appended > 0) {
    Succeed(result);
    return;
  }
  lastError_ = error;
  Fail(result, kErrorFailed, false);
}

void TQueryProxy::FinishUpload(const TRequest& request, TResultInfo& result) {
  upload_.Close();
  Fail(result, kErrorFailed, false);
  fs::path upload;
  if (!UploadFilePath(tempFolder_, slotText_, request.fileName, upload, lastError_)) {
    Refused(lastError_);
    return;
  }
  const FileCrc proof = FileCrc32(upload);
  if (proof.error || proof.size != request.fileSize || proof.crc != request.crcCode) {
    lastError_ = "the uploaded file does not match its size and CRC: " + upload.string();
    return;
  }
  std::string name;
  TPathGuard::NamePart(request.fileName, name);

  std::string docId = request.docId;
  bool filed = false;
  switch (request.loadMode) {
    case kPlainFile:
      filed = FilePlainUpload(request, upload);
      break;
    case kNewDocument:
    case kNewVersion:
    case kReplaceVersion:
      filed = FileDocumentUpload(request.loadMode, upload, name, docId);
      break;
    default:
      lastError_ = "unknown load mode " + std::to_string(request.loadMode);
      break;
  }
  if (!filed) return;
  if (status_) status_->PostLine("归档文件<" + request.fileName + ">成功");
  Succeed(result);
  result.docId = docId;
}

bool TQueryProxy::FilePlainUpload(const TRequest& request, const fs::path& upload) {
  if (archiveRoot_.empty()) {
    lastError_ = "the instance has no archive folder";
    return false;
  }
  const fs::path root(archiveRoot_);
  if (request.createFolders) {
    std::vector<std::string> parts;
    if (!TPathGuard::FolderParts(request.fileName, parts, &lastError_) ||
        !TPathGuard::CreateFolders(root, parts, &lastError_)) {
      Refused(lastError_);
      return false;
    }
  }
  fs::path target;
  if (!TPathGuard::Resolve(root, request.fileName, target, &lastError_)) {
    Refused(lastError_);
    return false;
  }
  return CopyToTarget(upload, target, lastError_);
}

bool TQueryProxy::FileDocumentUpload(int mode, const fs::path& upload, const std::string& name,
                                     std::string& docId) {
  if (archiveRoot_.empty() || !connection_) {
    lastError_ = "the instance has no archive folder";
    return false;
  }
  TDocIdCreator docs(*connection_, DatabaseKind());
  std::string folder;
  int64_t version = 0;
  if (mode == kNewDocument) {
    docId = docs.NewDocId();
    if (docId.empty()) {
      lastError_ = "no new document id: " + docs.LastError();
      return false;
    }
    folder = TDocPathHandler::Global().MonthFolder(archiveRoot_);
  } else if (mode == kNewVersion) {
    version = docs.NextVersion(docId);
    folder = TDocPathHandler::Global().MonthFolder(archiveRoot_);
  } else {
    version = docs.LastVersion(docId);
    folder = archiveRoot_;
  }
  if (version < 0) {
    lastError_ = "no version of " + docId + ": " + docs.LastError();
    return false;
  }
  // The id comes from the request in modes 2 and 3: it must name a file of the folder.
  fs::path target;
  if (!TPathGuard::Resolve(folder, docId + "." + std::to_string(version), target, &lastError_)) {
    Refused(lastError_);
    return false;
  }
  if (!CopyToTarget(upload, target, lastError_)) return false;
  const bool recorded = mode == kReplaceVersion ? docs.ReplaceVersion(docId, target.string(), name)
                                                : docs.AddDocument(docId, target.string(), name);
  if (!recorded) lastError_ = "the document was not recorded: " + docs.LastError();
  return recorded;
}

// ---------------------------------------------------------------------------
// Downloads

void TQueryProxy::BeginDownload(const TRequest& request, TResultInfo& result) {
  // A failed download must not leave an earlier series to be sent after it.
  chunks_.Close();
  Fail(result, kErrorFailed, false);
  fs::path file;
  std::string docId;
  std::string extension;
  if (request.loadMode == kPlainFile) {
    const std::string& store = instance_->storePath;
    std::error_code ec;
    if (store.empty() || !fs::is_directory(store, ec)) {
      lastError_ = "the store folder does not exist: " + store;
      return;
    }
    if (!TPathGuard::Resolve(store, request.fileName, file, &lastError_)) {
      Refused(lastError_);
      return;
    }
    docId = request.fileName;
  } else if (request.loadMode == kNewDocument || request.loadMode == kNewVersion) {
    if (!connection_) return;
    TDocIdCreator docs(*connection_, DatabaseKind());
    int64_t version = 0;
    if (request.loadMode == kNewDocument) {
      version = docs.LastVersion(request.docId);
    } else if (auto number = ParseInt64(TrimView(request.versionText))) {
      version = *number;
    } else {
      lastError_ = "not a version number: " + request.versionText;
      return;
    }
    const std::string path = docs.GetFilePath(request.docId, version);
    if (path.empty()) {
      lastError_ = "no file for " + request.docId + " version " + std::to_string(version);
      return;
    }
    file = path;
    extension = docs.GetExtName(request.docId, version);
    docId = file.filename().string();
  } else {
    lastError_ = "unknown load mode " + std::to_string(request.loadMode);
    return;
  }

  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    lastError_ = "the file does not exist: " + file.string();
    return;
  }
  const FileCrc proof = FileCrc32(file);
  if (proof.error || !chunks_.Open(file, false, &lastError_)) {
    if (proof.error) lastError_ = "cannot read " + file.string();
    return;
  }
  Succeed(result);
  result.docId = docId;
  result.fileSize = proof.size;
  result.crcCode = proof.crc;
  result.extName = extension;
}

}  // namespace scr
