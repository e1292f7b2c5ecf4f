// The document transfers of the query object: SendFile (FILE_SEND_BEGIN, one
// FILE_SEND_DATA per 524288-byte block, each prepared while the service takes the
// one before, FILE_SEND_FINISH) and LoadFile
// (FILE_LOAD_BEGIN, then the follow-ups that the service sends without waiting,
// written straight into a part file beside the target).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "client/XmlQuery.h"
#include "common/Hex.h"
#include "protocol/FileCrc32.h"

namespace scr {

namespace fs = std::filesystem;

namespace {

constexpr size_t kBlockSize = TdbProxySvBridge::kChunkSize;
constexpr int kNoAnswer = -2;
constexpr int kLocalFileFailed = -3;
constexpr int kNoFinishAnswer = -5;

// An open file descriptor, closed when it goes.
class FileHandle {
 public:
  explicit FileHandle(int fd = -1) : fd_(fd) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Reads up to size bytes; the count read (short only at the end), or -1.
ssize_t ReadBlock(int fd, char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

bool WriteAll(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The service names the downloaded file; only a plain name of the target folder is
// taken from it, so an answer cannot write outside that folder.
bool SafeFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::string LastPart(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

int TXmlQuery::SendFile(const std::string& localFile, std::string_view baseFolder,
                        std::string_view docId, int loadMode, bool createDir,
                        const TransferProgress& progress) {
  std::error_code ec;
  if (!fs::is_regular_file(localFile, ec)) return kFailed;
  const std::string fileName =
      localFile.size() >= baseFolder.size() ? localFile.substr(baseFolder.size()) : std::string();
  const FileCrc proof = FileCrc32(localFile);
  const uint32_t crc = proof.error ? 0 : proof.crc;
  const auto size = static_cast<uint64_t>(proof.error ? 0 : proof.size);

  auto answerCode = [&](int noAnswer) {
    std::string text;
    if (Receive(text) != 0) return noAnswer;
    reader_.ReadResponse(text);
    return reader_.Rec().errorCode;
  };
  // The package is built once its verify code is set.
  auto exchange = [&](const auto& build, int noAnswer) {
    NextVerifyCode();
    Send(build());
    return answerCode(noAnswer);
  };

  const auto buildSend = [&](std::string_view operation) {
    return [&, operation] {
      return package_.BuildFileSend(operation, fileName, createDir, loadMode, docId, crc, size);
    };
  };
  const int code = exchange(buildSend("FILE_SEND_BEGIN"), kNoAnswer);
  if (code != 0) return code;

  FileHandle file(::open(localFile.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.Valid()) return kLocalFileFailed;
  // Each block is read, made into its package and compressed on a helper thread
  // while the service takes the block before it, so the file goes up at the pace of
  // the slower side rather than of both in turn. The package carries its verify
  // code, which is known beforehand: the next request number.
  struct PreparedBlock {
    ssize_t size = 0;  // bytes read; 0 or less when the file could not be read
    std::string body;
  };
  auto prepare = [&](int requestNumber) {
    return std::async(std::launch::async, [&, requestNumber, package = package_]() mutable {
      PreparedBlock block;
      const auto data = std::make_unique_for_overwrite<char[]>(kBlockSize);
      block.size = ReadBlock(file.Get(), data.get(), kBlockSize);
      if (block.size <= 0) return block;
      package.SetVerifyCode(std::to_string(requestNumber));
      try {
        block.body = CompressBlockPackage(
            package.BuildFileData("FILE_SEND_DATA", fileName,
                                  std::string_view(data.get(), size_t(block.size)), crc, size));
      } catch (...) {
        block.body.clear();  // nothing is sent and the answer does not come
      }
      return block;
    });
  };
  uint64_t sent = 0;
  if (progress) progress(0, static_cast<int64_t>(size));
  std::future<PreparedBlock> next;
  if (size > 0) next = prepare(FollowingRequestNumber());
  while (sent < size) {
    const PreparedBlock block = next.get();
    if (block.size <= 0) return kLocalFileFailed;  // the file shrank or cannot be read
    NextVerifyCode();
    sent += static_cast<uint64_t>(block.size);
    if (sent < size) next = prepare(FollowingRequestNumber());
    SendCompressed(block.body);
    if (const int code = answerCode(kNoAnswer); code != 0) return code;
    if (progress) progress(static_cast<int64_t>(sent), static_cast<int64_t>(size));
  }
  file.Close();

  return exchange(buildSend("FILE_SEND_FINISH"), kNoFinishAnswer);
}

int TXmlQuery::LoadFile(std::string_view docId, int verNo, int loadMode,
                        const std::string& targetFolder, std::string& localPath,
                        const TransferProgress& progress) {
  NextVerifyCode();
  if (!Send(package_.BuildFileLoad("FILE_LOAD_BEGIN", docId, verNo, loadMode, docId)))
    return kFailed;
  std::string text;
  if (const int code = Receive(text); code != 0) return code;
  reader_.ReadResponse(text);
  if (!CheckCodeMatches()) return kCheckCodeMismatch;
  // The service sends no file after an error answer: nothing to wait for.
  if (reader_.Rec().errorCode != 0) return kSizeMismatch;

  const int64_t size = reader_.FileSize();
  const std::string name = LastPart(reader_.FileDocId());
  const std::string extension = reader_.FileExtension();
  if (!SafeFileName(name) || !SafeFileName(name + extension)) {
    Note("文件名不可用: " + reader_.FileDocId() + extension);
    return kFailed;
  }
  const fs::path folder(targetFolder.empty() ? std::string(".") : targetFolder);
  const fs::path partFile = folder / (name + ".part");
  FileHandle part(
      ::open(partFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));

  int64_t received = 0;
  bool written = part.Valid();
  std::string bytes;
  reader_.SetFileSink([&](std::string_view hex) {
    DecodeHex(hex, bytes);
    received += static_cast<int64_t>(bytes.size());
    if (written && !bytes.empty()) written = WriteAll(part.Get(), bytes.data(), bytes.size());
  });
  if (progress) progress(0, size);
  while (received < size) {
    std::string next;
    if (Receive(next) != 0) break;
    reader_.ReadResponse(next);
    if (progress) progress(received, size);
    // A follow-up whose data the service could not read ends the series.
    if (reader_.Rec().errorCode != 0) break;
  }
  reader_.SetFileSink(nullptr);
  part.Close();
  if (received != size) return kSizeMismatch;
  if (!written) return kLocalFileFailed;

  const fs::path target = folder / (name + extension);
  std::error_code ec;
  fs::rename(partFile, target, ec);
  if (ec) {
    Note("文件保存失败: " + target.string() + ": " + ec.message());
    return kLocalFileFailed;
  }
  localPath = target.string();
  return 0;
}

}  // namespace scr
