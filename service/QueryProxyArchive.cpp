// The executor's document archive: uploads in blocks into a temporary file of the
// worker (FILE_SEND_BEGIN, FILE_SEND_DATA), proven by CRC and size and filed at
// FILE_SEND_FINISH as a plain file (load mode 0) or as a document version (load
// modes 1 to 3); downloads (FILE_LOAD_BEGIN) answer the file facts and hand the
// file to the follow-up packages.
//
// Every path that a request names is resolved inside its folder (the archive root,
// the store folder, the temporary folder); "..", absolute paths and links are
// refused. The temporary upload file carries the worker's slot and the service's
// tag in its name, so a worker never touches another worker's upload, not even one
// of another service sharing the folder.
//
// Several services may share one archive folder and one database. A file is
// written under a private name beside its target and renamed into place, so two
// services storing the same name never interleave their bytes; a new version's row
// is inserted before its file is renamed into place, in one transaction, so two
// services adding a version of one document at once get two versions.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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
#include "service/ServiceFileTag.h"

namespace scr {

namespace fs = std::filesystem;

namespace {

constexpr int kErrorFailed = -2;

enum LoadMode { kPlainFile = 0, kNewDocument = 1, kNewVersion = 2, kReplaceVersion = 3 };

// The temporary upload file of one worker: "upload" + slot + "_" + the service's
// tag + "_" + the name part of the request's file name, in the temporary folder.
bool UploadFilePath(const fs::path& tempFolder, const std::string& slot,
                    const std::string& fileName, fs::path& out, std::string& error) {
  std::string name;
  if (!TPathGuard::NamePart(fileName, name, &error)) return false;
  return TPathGuard::Resolve(
      tempFolder, "upload" + slot + "_" + TServiceFileTag::Current() + "_" + name, out, &error);
}

// Copies a file to a private file beside its target (part), for PlaceFile.
bool CopyBeside(const fs::path& from, const fs::path& to, fs::path& part, std::string& error) {
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(to, ec))) {
    error = "the target is a folder: " + to.string();
    return false;
  }
  std::string name = (to.parent_path() / ("." + to.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot create a file beside " + to.string() + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  part = name;
  if (!fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec) || ec) {
    error = "cannot copy to " + to.string() + (ec ? ": " + ec.message() : std::string());
    fs::remove(part, ec);
    return false;
  }
  return true;
}

// Renames the copy over the target: readers see the old file or the whole new one.
bool PlaceFile(const fs::path& part, const fs::path& to, std::string& error) {
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(to, ec))) {
    error = "the target is a folder: " + to.string();
  } else if (fs::rename(part, to, ec); !ec) {
    return true;
  } else {
    error = "cannot store " + to.string() + ": " + ec.message();
  }
  fs::remove(part, ec);
  return false;
}

bool CopyToTarget(const fs::path& from, const fs::path& to, std::string& error) {
  fs::path part;
  return CopyBeside(from, to, part, error) && PlaceFile(part, to, error);
}

void Refused(const std::string& why) {
  WriteLog("拒绝请求中的文件路径: " + why);
}

}  // namespace

// ---------------------------------------------------------------------------
// Uploads

void TQueryProxy::BeginUpload(const TRequest& request, TResultInfo& result) {
  upload_.Discard();
  fs::path file;
  std::string error;
  if (!UploadFilePath(tempFolder_, slotText_, request.fileName, file, error)) {
    Refused(error);
  } else if (upload_.Begin(file, &error)) {
    Succeed(result);
    return;
  } else {
    UploadFailed(request, error);
  }
  lastError_ = error;
  Fail(result, kErrorFailed, true);
}

void TQueryProxy::WriteUpload(const TRequest& request, TResultInfo& result) {
  std::string error = "the upload block holds no data";
  size_t appended = 0;
  if (upload_.AppendHex(TrimView(request.recordData), appended, &error)) {
    if (appended > 0) {
      Succeed(result);
      return;
    }
  } else if (upload_.IsOpen()) {
    // A write that failed (a full disk) leaves a file that cannot be completed.
    upload_.Discard();
    UploadFailed(request, error);
  }
  lastError_ = error;
  Fail(result, kErrorFailed, true);
}

void TQueryProxy::UploadFailed(const TRequest& request, const std::string& why) {
  WriteLog("上传文件<" + request.fileName + ">失败: " + why);
}

void TQueryProxy::FinishUpload(const TRequest& request, TResultInfo& result) {
  upload_.Close();
  Fail(result, kErrorFailed, false);
  fs::path upload;
  if (!UploadFilePath(tempFolder_, slotText_, request.fileName, upload, lastError_)) {
    Refused(lastError_);
    upload_.Discard();
    return;
  }
  // Filed or failed, the temporary copy goes.
  struct RemoveUpload {
    UploadState& state;
    const fs::path& file;
    ~RemoveUpload() {
      state.Discard();
      std::error_code ec;
      fs::remove(file, ec);
    }
  } removeUpload{upload_, upload};
  const FileCrc proof = FileCrc32(upload);
  if (proof.error || proof.size != request.fileSize || proof.crc != request.crcCode) {
    lastError_ = "the uploaded file does not match its size and CRC: " + upload.string();
    Fail(result, kErrorFailed, true);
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
  if (!filed) {
    UploadFailed(request, lastError_);
    Fail(result, kErrorFailed, true);
    return;
  }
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
  if (mode == kNewDocument) {
    docId = docs.NewDocId();
    if (docId.empty()) {
      lastError_ = "no new document id: " + docs.LastError();
      return false;
    }
  }
  // The id comes from the request in modes 2 and 3: it must name a file of the folder.
  auto targetOf = [&](const std::string& folder, int64_t version, fs::path& target) {
    if (TPathGuard::Resolve(folder, docId + "." + std::to_string(version), target, &lastError_))
      return true;
    Refused(lastError_);
    return false;
  };
  if (mode != kReplaceVersion) {
    const std::string folder = TDocPathHandler::Global().MonthFolder(archiveRoot_);
    fs::path draft;
    fs::path part;
    bool placed = false;
    if (!targetOf(folder, 0, draft) || !CopyBeside(upload, draft, part, lastError_)) return false;
    lastError_.clear();
    const int64_t version = docs.AddNextVersion(
        docId, name,
        [&](int64_t next) {
          fs::path target;
          return targetOf(folder, next, target) ? target.string() : std::string();
        },
        [&](const std::string& target) {
          placed = true;  // PlaceFile removes the copy when it fails
          return PlaceFile(part, target, lastError_);
        });
    if (version >= 0) return true;
    std::error_code ec;
    if (!placed) fs::remove(part, ec);
    if (lastError_.empty()) lastError_ = "the document was not recorded: " + docs.LastError();
    return false;
  }
  const int64_t version = docs.LastVersion(docId);
  if (version < 0) {
    lastError_ = "no version of " + docId + ": " + docs.LastError();
    return false;
  }
  fs::path target;
  if (!targetOf(archiveRoot_, version, target) || !CopyToTarget(upload, target, lastError_))
    return false;
  if (docs.ReplaceVersion(docId, target.string(), name)) return true;
  lastError_ = "the document was not recorded: " + docs.LastError();
  return false;
}

// ---------------------------------------------------------------------------
// Downloads

void TQueryProxy::BeginDownload(const TRequest& request, TResultInfo& result) {
  // A failed download must not leave an earlier series to be sent after it.
  EndChunks();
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
