// SendFile and LoadFile against a scripted service half: the packages they send,
// the follow-ups they collect, and their codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "LoopbackPeer.h"
#include "client/XmlQuery.h"
#include "protocol/FileCrc32.h"
#include "protocol/PackageChannel.h"
#include "protocol/RequestParser.h"
#include "protocol/ResultInfo.h"

namespace scr {
namespace {

namespace fs = std::filesystem;

// Answers each request with the packages the handler makes: the first built
// whole, the rest as follow-ups; none at all leaves the request unanswered. The
// request's verify code is echoed unless the handler set one.
class FileService {
 public:
  using Handler = std::function<std::vector<TResultInfo>(const TRequest&)>;

  // The loop records each request under the mutex before the handler runs, so Requests() also
  // lists requests that got no answer. It ends when a receive fails, for example when the client
  // disconnects. The first answer is built whole and later ones as chunks.
  explicit FileService(Handler handler) {
    peer_.Serve([this, handler = std::move(handler)](TcpSocket& socket) {
      PackageChannel channel(socket);
      const RequestParser parser;
      for (;;) {
        std::string text;
        if (channel.ReceivePackage(text) != PackageChannel::kReceiveOk) return;
        const TRequest request = parser.Parse(text);
        {
          std::lock_guard lock(mutex_);
          requests_.push_back(request);
        }
        std::vector<TResultInfo> answers = handler(request);
        for (size_t i = 0; i < answers.size(); ++i) {
          if (answers[i].verifyCode.empty()) answers[i].verifyCode = request.verifyCode;
          if (i == 0) {
            answers[i].BuildFull();
          } else {
            answers[i].BuildChunk();
          }
          channel.SendPackage(answers[i].TakeBody());
        }
      }
    });
  }

  std::string Port() const { return peer_.Port(); }
  void Join() { peer_.Join(); }
  // Returns a copy taken under the lock, because the peer thread keeps appending while the test
  // reads.
  std::vector<TRequest> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  // Guards requests_, which is shared between the peer thread and the test thread.
  std::mutex mutex_;
  std::vector<TRequest> requests_;
  // Declared last: its thread, which writes the fields above, ends before they do.
  test::LoopbackPeer peer_;
};

// An error code of 0 gives "SUCCESS"; any other code gives "FAIL" with that code.
TResultInfo Answer(int errorCode = 0) {
  TResultInfo info;
  info.resultCode = errorCode == 0 ? "SUCCESS" : "FAIL";
  info.errorCode = errorCode;
  return info;
}

std::string Hex(std::string_view bytes) {
  return TPackage::BytesToHex(bytes);
}

class XmlQueryFilesTest : public ::testing::Test {
 protected:
  // The folder name joins the process id and the test name, so concurrent runs and separate tests
  // never share a folder. remove_all first clears anything left from an earlier run.
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("scr_files_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  // Disconnecting first makes the service loop's receive fail, so its thread ends and Join
  // returns.
  void TearDown() override {
    bridge_.Disconnect();
    if (service_) service_->Join();
    fs::remove_all(folder_);
  }
  // The default time-out of 2000 ms bounds how long a call waits for an unanswered step.
  void Start(FileService::Handler handler, int timeoutMs = 2000) {
    service_ = std::make_unique<FileService>(std::move(handler));
    ASSERT_TRUE(bridge_.Connect("127.0.0.1", service_->Port()));
    bridge_.SetTimeOut(timeoutMs);
  }
  // The temporary stream is closed at the end of the statement, so the bytes are on disk before
  // the path is returned.
  fs::path Write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
    return folder_ / name;
  }
  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }

  fs::path folder_;
  TdbProxySvBridge bridge_;
  TXmlQuery query_{bridge_};
  std::unique_ptr<FileService> service_;
};

// The handler concatenates the decoded DATA blocks. FINISH answers with a document id that ends in
// the file size it received. Blocks hold 0x80000 bytes: 0 bytes give 0 blocks, 0x80000 gives 1,
// 0x80001 gives 2 and 0x180000 gives 3. Each upload adds BEGIN and FINISH to these blocks.
TEST_F(XmlQueryFilesTest, SendFileSendsOneBlockPerChunk) {
  std::string received;
  Start([&](const TRequest& r) {
    TResultInfo info = Answer();
    if (r.operation == kOpFileSendData) received += RequestParser::DecodeHex(r.recordData);
    if (r.operation == kOpFileSendFinish) info.docId = "D202401050" + std::to_string(r.fileSize);
    return std::vector<TResultInfo>{info};
  });
  struct Case {
    size_t size;
    size_t blocks;
    int counter;  // the request number before the upload
  };
  // Blocks are prepared ahead with the request numbers to come, also where the
  // numbering wraps to 0.
  for (const Case c : {Case{0, 0, 0}, Case{0x80000, 1, 0}, Case{0x80001, 2, 0},
                       Case{0x180000, 3, TXmlQuery::kMaxRequestNumber - 2}}) {
    SCOPED_TRACE(c.size);
    received.clear();
    query_.SetRequestCounter(c.counter);
    std::string bytes(c.size, 'x');
    // Every 4093rd byte is changed, so a block that was dropped, repeated or reordered shows up as
    // a mismatch in received.
    for (size_t i = 0; i < bytes.size(); i += 4093) bytes[i] = static_cast<char>('a' + i % 26);
    const fs::path file = Write("f.bin", bytes);
    const size_t before = service_ ? service_->Requests().size() : 0;
    std::vector<int64_t> progress;
    ASSERT_EQ(query_.SendFile(file.string(), folder_.string(), "", 1, false,
                              [&](int64_t done, int64_t) { progress.push_back(done); }),
              0);
    EXPECT_EQ(query_.Result().docId, "D202401050" + std::to_string(c.size));
    const std::vector<TRequest> requests = service_->Requests();
    ASSERT_EQ(requests.size() - before, c.blocks + 2);
    EXPECT_EQ(requests[before].operation, kOpFileSendBegin);
    EXPECT_EQ(requests.back().operation, kOpFileSendFinish);
    // Each request's verify code is the previous counter plus one, wrapping to 0 after
    // kMaxRequestNumber. Starting at kMaxRequestNumber - 2, the five requests carry kMax - 1,
    // kMax, 0, 1 and 2.
    int expected = c.counter;
    for (size_t i = before; i < requests.size(); ++i) {
      expected = expected >= TXmlQuery::kMaxRequestNumber ? 0 : expected + 1;
      EXPECT_EQ(requests[i].verifyCode, std::to_string(expected)) << "request " << i - before;
    }
    // The base folder is cut off the name; the proof travels with BEGIN and FINISH.
    EXPECT_EQ(requests.back().fileName, "/f.bin");
    EXPECT_EQ(requests.back().crcCode, Crc32Update(0, bytes));
    EXPECT_EQ(requests.back().fileSize, int64_t(c.size));
    EXPECT_EQ(requests.back().loadMode, 1);
    EXPECT_EQ(received, bytes);
    EXPECT_EQ(progress.back(), int64_t(c.size));
  }
}

// A 300 ms time-out keeps the muted cases short. The base ends with a slash, so each request
// carries the bare name that the handler matches. A missing file gives -1. A refused or unanswered
// BEGIN gives -2 after one request, and an unanswered DATA gives -2 after two. An unanswered
// FINISH gives -5 after all three requests of the 4-byte file.
TEST_F(XmlQueryFilesTest, SendFileCodes) {
  // BEGIN of "refuse" fails; "mute-begin", "mute-data" and "mute-finish" get no answer
  // to that step.
  Start(
      [](const TRequest& r) {
        const bool mute = (r.fileName == "mute-begin" && r.operation == kOpFileSendBegin) ||
                          (r.fileName == "mute-data" && r.operation == kOpFileSendData) ||
                          (r.fileName == "mute-finish" && r.operation == kOpFileSendFinish);
        if (mute) return std::vector<TResultInfo>{};
        return std::vector<TResultInfo>{Answer(r.fileName == "refuse" ? -2 : 0)};
      },
      300);
  const std::string base = folder_.string() + "/";
  EXPECT_EQ(query_.SendFile(base + "none", base, "", 1, false), -1);
  struct Case {
    const char* name;
    int code;
    size_t requests;
  };
  for (const Case c : {Case{"refuse", -2, 1}, Case{"mute-begin", -2, 1}, Case{"mute-data", -2, 2},
                       Case{"mute-finish", -5, 3}}) {
    SCOPED_TRACE(c.name);
    const size_t before = service_->Requests().size();
    Write(c.name, "data");
    EXPECT_EQ(query_.SendFile(base + c.name, base, "", 1, false), c.code);
    EXPECT_EQ(service_->Requests().size() - before, c.requests);
  }
}

// The first answer carries the document id, extension, size and CRC, and the content follows in
// chunks of 0x80000 bytes. The second document is 0x80000 + 4 bytes, so it arrives in two chunks.
// The file is saved as id plus extension in the target folder, with no .part file left behind.
TEST_F(XmlQueryFilesTest, LoadFileWritesTheNamedFileFromItsFollowUps) {
  const std::string bytes = std::string(0x80000, 'a') + "tail";
  Start(
      [&](const TRequest& r) {
        std::vector<TResultInfo> answers;
        TResultInfo first = Answer();
        first.docId = r.docId == "one" ? "D1.0" : r.docId == "evil" ? "../../D2.0" : "D3.0";
        first.extName = ".txt";
        const std::string content = r.docId == "one" ? std::string("z") : bytes;
        first.fileSize = int64_t(content.size());
        first.crcCode = Crc32Update(0, content);
        answers.push_back(first);
        for (size_t at = 0; at < content.size(); at += 0x80000) {
          TResultInfo chunk = Answer();
          chunk.fileData = Hex(content.substr(at, 0x80000));
          answers.push_back(chunk);
        }
        return answers;
      },
      600000);  // the answers are all there: nothing may wait for a time-out
  std::string path;
  ASSERT_EQ(query_.LoadFile("one", 0, 1, folder_.string(), path), 0);
  EXPECT_EQ(path, (folder_ / "D1.0.txt").string());
  EXPECT_EQ(Read(path), "z");
  EXPECT_FALSE(fs::exists(folder_ / "D1.0.part"));
  EXPECT_EQ(query_.Reader().FileExtension(), ".txt");

  std::vector<int64_t> progress;
  ASSERT_EQ(query_.LoadFile("two", 3, 2, folder_.string(), path,
                            [&](int64_t done, int64_t) { progress.push_back(done); }),
            0);
  EXPECT_EQ(Read(path), bytes);
  EXPECT_EQ(progress.back(), int64_t(bytes.size()));
  // The version argument 3 travels as the text "3", and the load mode as given.
  EXPECT_EQ(service_->Requests().back().versionText, "3");
  EXPECT_EQ(service_->Requests().back().loadMode, 2);

  // A name from the answer stays a name of the target folder.
  ASSERT_EQ(query_.LoadFile("evil", 0, 1, folder_.string(), path), 0);
  EXPECT_EQ(path, (folder_ / "D2.0.txt").string());
}

// An error first answer gives -5 at once. A FAIL follow-up after a 10-byte announcement also gives
// -5 and leaves the partial file. A document id of ".." gives -1.
TEST_F(XmlQueryFilesTest, LoadFileEndsAtOnceWhenNoFileFollows) {
  Start(
      [](const TRequest& r) {
        if (r.docId == "missing") return std::vector<TResultInfo>{Answer(-2)};
        TResultInfo first = Answer();
        first.docId = r.docId == "dots" ? ".." : "D4.0";
        first.fileSize = r.docId == "empty" ? 0 : 10;
        std::vector<TResultInfo> answers{first};
        if (r.docId == "broken") answers.push_back(Answer(-1));  // the read failed
        return answers;
      },
      600000);
  std::string path;
  // After an error answer nothing follows: -5 without waiting for one.
  EXPECT_EQ(query_.LoadFile("missing", 0, 1, folder_.string(), path), -5);
  EXPECT_EQ(query_.LoadFile("broken", 0, 1, folder_.string(), path), -5);
  EXPECT_TRUE(fs::exists(folder_ / "D4.0.part"));  // left as the bytes were
  EXPECT_EQ(query_.LoadFile("dots", 0, 1, folder_.string(), path), -1);
  // A document of 0 bytes comes without follow-ups and is written empty.
  ASSERT_EQ(query_.LoadFile("empty", 0, 1, folder_.string(), path), 0);
  EXPECT_EQ(fs::file_size(path), 0u);
}

// Every answer carries "999" instead of the request's verify code. The call returns -10 before any
// partial file is created.
TEST_F(XmlQueryFilesTest, LoadFileStopsOnAForeignVerifyCode) {
  Start(
      [](const TRequest&) {
        TResultInfo info = Answer();
        info.verifyCode = "999";
        info.fileSize = 5;
        info.docId = "D5.0";
        return std::vector<TResultInfo>{info};
      },
      600000);
  std::string path;
  EXPECT_EQ(query_.LoadFile("x", 0, 1, folder_.string(), path), -10);
  EXPECT_FALSE(fs::exists(folder_ / "D5.0.part"));
}

}  // namespace
}  // namespace scr
