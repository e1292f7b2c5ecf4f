// Hostile input on the service's port: malformed packets, random bytes, a length
// line that announces 2 GB and then nothing, a body that inflates past the bound,
// deep or broken XML and oversized hexadecimal payloads. Whatever comes, the service
// answers or ends that one connection, and keeps serving everybody else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <set>

#include "protocol/ZlibCodec.h"
#include "tests/integration/hostile_Support.h"

namespace scr::test {
namespace {

using namespace std::string_literals;

// Generous: a large package is parsed on a machine that others share.
constexpr int kAnswerBoundMs = 300000;
// How long a connection is watched to see that the service waits for more input
// (counted as the client transport counts its waits).
constexpr int kSilenceWatchMs = 500;

std::string Repeat(std::string_view piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::string PackageText(std::string_view operation, std::string_view inner) {
  return "<package>\r\n<packageversion>V10</packageversion>\r\n<operation>"s +
         std::string(operation) + "</operation>\r\n<VERIFYCODE>9</VERIFYCODE>\r\n" +
         std::string(inner) + "\r\n</package>\r\n";
}

class HostileInput : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.WriteConf();
    ASSERT_EQ(service_.RunInForeground(), "READY");
    ASSERT_TRUE(bystander_.Connect(service_.Port()));
    ASSERT_TRUE(bystander_.ShakeHand());
  }
  void TearDown() override {
    if (service_.Child() > 0) {
      ::kill(service_.Child(), SIGTERM);
      EXPECT_EQ(service_.WaitChild(), 0);
    }
  }

  // The service still runs, still answers the client that was there all along, and
  // still takes new clients.
  void ExpectStillServing() {
    EXPECT_TRUE(ProcessAlive(service_.Child()));
    auto answer = bystander_.ShakeHand();
    EXPECT_TRUE(answer && answer->find("SUCCESS") != std::string::npos);
    ServiceClient fresh;
    ASSERT_TRUE(fresh.Connect(service_.Port()));
    answer = fresh.ShakeHand();
    EXPECT_TRUE(answer && answer->find("SUCCESS") != std::string::npos);
    fresh.Close();
  }

  // Sends bytes on a connection of their own and returns what the service did.
  Outcome Send(const std::string& bytes, int watchMs, std::string* answer = nullptr) {
    HostileClient client;
    EXPECT_TRUE(client.Connect(service_.Port()));
    client.SendRaw(bytes);  // may fail half-way when the service ends the connection
    const Outcome outcome = client.Await(watchMs, answer);
    client.Close();
    return outcome;
  }

  uintmax_t LogBytes() const {
    uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(service_.Root() / "logs"))
      total += entry.file_size();
    return total;
  }

  StagedService service_;
  ServiceClient bystander_;
};

// Framing that is broken: a body that does not inflate ends the connection; a stream
// that never yields a complete packet is waited on (the worker stays with its client)
// until the client goes.
TEST_F(HostileInput, MalformedPacketsEndOrHoldOnlyTheirOwnConnection) {
  const std::string good = ZlibCompress(PackageText("SHAKEHAND", "<sqlstr>0</sqlstr>"));
  std::string badAdler = good;
  badAdler.back() = static_cast<char>(badAdler.back() ^ 0x55);
  struct Case {
    const char* name;
    std::string bytes;
    Outcome expected;
  };
  const std::vector<Case> cases = {
      {"truncated zlib stream", RawPacket(good.substr(0, good.size() / 2)), Outcome::Closed},
      {"zlib stream with a damaged checksum", RawPacket(badAdler), Outcome::Closed},
      {"deflate data without the zlib header", RawPacket(good.substr(2)), Outcome::Closed},
      {"gzip stream",
       RawPacket(
           "\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00"s),
       Outcome::Closed},
      {"declared length shorter than the body",
       "5"s + std::string(kLineEnd) + good + "success" + std::string(kLineEnd), Outcome::Closed},
      {"trailer replaced by the next packet",
       std::to_string(good.size()) + std::string(kLineEnd) + good + RawPacket(good),
       Outcome::Answered},
      {"negative length", "-5"s + std::string(kLineEnd) + "hello", Outcome::Silent},
      {"length past 32 bits", "4294967296"s + std::string(kLineEnd) + good, Outcome::Silent},
      {"length of 20 digits", "99999999999999999999"s + std::string(kLineEnd), Outcome::Silent},
      {"line of 1 MiB without terminator", std::string(1 << 20, '7'), Outcome::Silent},
      {"only terminators", Repeat(kLineEnd, 100000), Outcome::Silent},
      {"body announced, never completed", "1000"s + std::string(kLineEnd) + "x", Outcome::Silent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome =
        Send(c.bytes, c.expected == Outcome::Silent ? kSilenceWatchMs : kAnswerBoundMs);
    EXPECT_EQ(OutcomeName(outcome), OutcomeName(c.expected));
    ExpectStillServing();
  }
}

// What inflates to a package that is no request is answered like any request the
// service cannot run (it fails for want of an open instance), or ends the connection.
TEST_F(HostileInput, PackagesThatAreNoRequestsAreAnsweredOrEndTheirConnection) {
  std::mt19937 random(20240607);
  std::string noise(1 << 16, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"plain text", "hello, service"},
      {"binary noise, no valid text encoding", noise},
      {"NUL bytes inside the package", PackageText("SELECT", "<sqlstr>select\0 1</sqlstr>"s)},
      {"unknown operation", PackageText("DROP_EVERYTHING", "<sqlstr>x</sqlstr>")},
      {"XML declaration and doctype only", "<?xml version=\"1.0\"?><!DOCTYPE package>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Send(RawPacket(ZlibCompress(c.text)), kAnswerBoundMs);
    EXPECT_NE(OutcomeName(outcome), OutcomeName(Outcome::Silent));
    ExpectStillServing();
  }
}

TEST_F(HostileInput, RandomBytesAndMangledPacketsNeverStopTheService) {
  const char* seedText = std::getenv("SCR_HOSTILE_SEED");
  const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10))
                                 : std::random_device{}();
  SCOPED_TRACE("SCR_HOSTILE_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
  const std::string good = ZlibCompress(PackageText("SHAKEHAND", "<sqlstr>0</sqlstr>"));
  const std::vector<std::string> pieces = {std::string(kLineEnd),
                                           "success",
                                           "SUCCESS",
                                           "0",
                                           "12",
                                           std::to_string(good.size()),
                                           "2147483647",
                                           "-1",
                                           good,
                                           good.substr(0, 7),
                                           "\x78\x9C",
                                           "<package>",
                                           "</package>"};

  // Bounded: a fixed number of connections, each with a few KiB at most.
  for (int connection = 0; connection < 200; ++connection) {
    std::string bytes;
    const size_t parts = 1 + below(12);
    for (size_t p = 0; p < parts; ++p) {
      if (below(3) == 0) {
        std::string noise(below(4096), '\0');
        for (char& c : noise) c = static_cast<char>(random());
        bytes += noise;
      } else {
        std::string piece = pieces[below(pieces.size())];
        if (!piece.empty() && below(4) == 0) piece[below(piece.size())] ^= char(1 + below(255));
        bytes += piece;
      }
    }
    HostileClient client;
    ASSERT_TRUE(client.Connect(service_.Port()));
    client.SendRaw(bytes);
    if (below(2) == 0) client.Await(20);  // sometimes read what came back
    if (below(2) == 0) {
      client.Abort();
    } else {
      client.Close();
    }
    if (connection % 25 == 24) ExpectStillServing();
  }
  ExpectStillServing();
}

// A client that announces the largest length and then stays silent holds its own
// worker, without memory set aside for the body, until it goes.
TEST_F(HostileInput, AnAnnouncedTwoGigabyteBodyFollowedBySilence) {
  const int64_t before = ProcessMemoryKiB(service_.Child(), "VmRSS");
  std::vector<std::unique_ptr<HostileClient>> silent;
  for (int i = 0; i < 3; ++i) {
    auto client = std::make_unique<HostileClient>();
    ASSERT_TRUE(client->Connect(service_.Port()));
    ASSERT_TRUE(client->SendRaw("2147483647"s + std::string(kLineEnd) + std::string(1000, 'x')));
    EXPECT_EQ(OutcomeName(client->Await(kSilenceWatchMs)), OutcomeName(Outcome::Silent));
    silent.push_back(std::move(client));
  }
  ExpectStillServing();
  const int64_t after = ProcessMemoryKiB(service_.Child(), "VmRSS");
  EXPECT_LT(after - before, 64 * 1024) << "KiB before " << before << ", after " << after;

  const int errorsBefore = service_.CountInLog("网络错误！");
  for (auto& client : silent) client->Close();
  EXPECT_TRUE(service_.LogReaches("网络错误！", errorsBefore + 3));
  ExpectStillServing();
}

// A few hundred KiB that would inflate to 300 MiB: refused at the bound, the
// connection ends.
TEST_F(HostileInput, ABodyThatInflatesPastTheBoundEndsItsConnection) {
  const std::string bomb = ZlibOfZeros((size_t{300} << 20));
  ASSERT_LT(bomb.size(), size_t{1} << 20);
  HostileClient client;
  ASSERT_TRUE(client.Connect(service_.Port()));
  ASSERT_TRUE(client.SendBody(bomb));
  EXPECT_EQ(OutcomeName(client.Await(kAnswerBoundMs)), OutcomeName(Outcome::Closed));
  ExpectStillServing();
}

// Deep, broken or bloated XML inside a well-formed packet is answered: the request
// fails for want of an open instance, or runs as far as it was understood. (Past
// the bounds of one request the connection ends instead: see HostileBloat.)
TEST_F(HostileInput, DeepOrBrokenXmlIsAnswered) {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"two million nested elements",
       PackageText("SELECT", "<sqlstr>select 1</sqlstr>" + Repeat("<a>", 2000000))},
      {"two million end tags", PackageText("SELECT", Repeat("</a>", 2000000))},
      {"unterminated comment", PackageText("SELECT", "<!-- " + Repeat("-", 1000000))},
      {"unterminated CDATA", PackageText("SELECT", "<![CDATA[" + Repeat("]]", 1000000))},
      {"unterminated instruction", PackageText("SELECT", "<?x " + Repeat("?", 1000000))},
      {"unterminated tags", Repeat("<package <operation ", 200000)},
      {"quotes that never close a value",
       PackageText("PARAM_INSERT", "<param value=\"" + Repeat("\" x", 500000))},
      {"a million character references",
       PackageText("SELECT",
                   "<sqlstr>" + Repeat("&#1114111;&#0;&#xD800;&amp&;", 200000) + "</sqlstr>")},
      {"statements up to the bound",
       PackageText("TRANSACTION", "<sqlstr>" + Repeat("x@@", 999998) + "x</sqlstr>")},
      {"params up to the bound",
       PackageText("PARAM_INSERT", "<params dest=\"t\">" + Repeat("<param>", 65536))},
      {"four million attributes in one tag",
       PackageText("PARAM_INSERT", "<param" + Repeat(" a", 4000000) + ">")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string answer;
    const Outcome outcome = Send(RawPacket(ZlibCompress(c.text)), kAnswerBoundMs, &answer);
    EXPECT_EQ(OutcomeName(outcome), OutcomeName(Outcome::Answered));
    EXPECT_NE(answer.find("<RESULTCODE>"), std::string::npos) << answer.substr(0, 200);
    ExpectStillServing();
  }
}

// Hexadecimal payloads far beyond any real parameter, of odd length or with
// characters that are no digits: decoded as far as they go and answered.
TEST_F(HostileInput, OversizedOrBrokenHexPayloadsAreAnswered) {
  struct Case {
    const char* name;
    std::string attributes;
  };
  const std::vector<Case> cases = {
      {"buf of 64 MiB", "buf=\"" + Repeat("AB", size_t{32} << 20) + "\""},
      {"bindata of 64 MiB", "bindata=\"" + Repeat("0f", size_t{32} << 20) + "\""},
      {"odd number of digits", "bindata=\"ABC\""},
      {"no digits at all", "buf=\"" + Repeat("zz", 100000) + "\""},
      {"digits then garbage", "bindata=\"00FF\xFF\xFE" + Repeat("G", 100000) + "\""},
      {"size that does not fit", "binsize=\"999999999999999999999999\" bindata=\"00\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text =
        PackageText("PARAM_INSERT",
                    "<sqlstr>insert into t values (:p)</sqlstr><params dest=\"t\"><param "
                    "paramName=\"p\" datatype=\"ftBlob\" " +
                        c.attributes + "></param></params>");
    std::string answer;
    const Outcome outcome = Send(RawPacket(ZlibCompress(text)), kAnswerBoundMs, &answer);
    EXPECT_EQ(OutcomeName(outcome), OutcomeName(Outcome::Answered));
    EXPECT_NE(answer.find("FAIL"), std::string::npos) << answer.substr(0, 200);
    ExpectStillServing();
  }
}

// Packages of many tiny items (parameters, statements, attributes of one tag) must
// not make the service hold many times their size: each item costs far more memory
// than its few bytes of text, so without bounds a body of a few hundred KiB that
// inflates to the size limit would take gigabytes, of memory or of log. Each case runs on a service
// of its own, so that its memory high-water mark is its own.
struct BloatCase {
  const char* name;
  std::string text;
};

void PrintTo(const BloatCase& c, std::ostream* out) {
  *out << c.name;
}

class HostileBloat : public HostileInput, public ::testing::WithParamInterface<BloatCase> {};

TEST_P(HostileBloat, APackageOfTinyItemsTakesAtMostAFewTimesItsSize) {
  const BloatCase& c = GetParam();
  const int64_t before = ProcessMemoryKiB(service_.Child(), "VmHWM");
  const uintmax_t logBefore = LogBytes();
  const Outcome outcome = Send(RawPacket(ZlibCompress(c.text)), kAnswerBoundMs);
  EXPECT_NE(OutcomeName(outcome), OutcomeName(Outcome::Silent));
  const int64_t peak = ProcessMemoryKiB(service_.Child(), "VmHWM");
  const auto textKiB = static_cast<int64_t>(c.text.size() / 1024);
  EXPECT_LT(peak - before, 8 * textKiB)
      << "text " << textKiB << " KiB, peak before " << before << " KiB, after " << peak;
  ExpectStillServing();
  // Nor does the log take a line for each item.
  EXPECT_LT(LogBytes() - logBefore, uintmax_t{1} << 20);
}

const size_t kBloatBytes = size_t{32} << 20;

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileBloat,
    ::testing::Values(
        BloatCase{"params", PackageText("PARAM_INSERT",
                                        "<sqlstr>insert into t values (:p)</sqlstr>"
                                        "<params dest=\"t\">" +
                                            Repeat("<param>", kBloatBytes / 7))},
        BloatCase{
            "statements",
            PackageText("TRANSACTION", "<sqlstr>" + Repeat("x@@", kBloatBytes / 3) + "</sqlstr>")},
        BloatCase{"empty_tags", PackageText("SELECT", Repeat("<a b/>", kBloatBytes / 6))},
        BloatCase{"attributes",
                  PackageText("PARAM_INSERT", "<param" + Repeat(" a", kBloatBytes / 2) + ">")}),
    [](const ::testing::TestParamInfo<BloatCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scr::test
