// Client and service halves over real loopback sockets: the service's packet
// channel and response builder against the client's transport and reader.
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "LoopbackPeer.h"
#include "client/DbProxySvBridge.h"
#include "client/Package.h"
#include "client/ResponseReader.h"
#include "common/TextCodec.h"
#include "protocol/PackageChannel.h"
#include "protocol/RecordSetWriter.h"
#include "protocol/ResultInfo.h"
#include "protocol/ZlibCodec.h"

namespace scr {
namespace {

using test::LoopbackPeer;

// The decompressed UTF-8 text of a built response.
std::string ResponseText(TResultInfo& info) {
  // The decompression result is only recorded as a test failure, so on a bad body the conversion
  // still runs on whatever was produced and the reading assertions fail after it.
  std::string raw;
  EXPECT_TRUE(ZlibDecompress(info.TakeBody(), raw));
  return Gb18030ToUtf8(raw);
}

// A value of the given type in the text form the database layer gives.
std::string SampleText(int type) {
  // Types in one case group share one sample; the values cover the text forms the writer and
  // reader must carry through unchanged.
  switch (type) {
    case 1:
    case 16:
    case 18:
    case 23:
    case 24:
      // Quotes, ampersand, angle brackets, a CR LF pair, surrounding spaces, CJK text and a
      // sequence that already looks like an entity all sit in one value. They must come back
      // exactly as the writer's own value text, with no escaping left over and none undone twice.
      return " say \"hi\" & <b>'x'</b> \r\n 名称 &lt; ";
    case 2:
    case 3:
    case 4:
    case 14:
    case 25:
      return "-42";
    case 5:
      return "True";
    case 6:
    case 7:
    case 8:
    case 37:
      return "2.5";
    case 9:
      return "2024-03-05";
    case 10:
      return "13:14:15";
    case 11:
    case 36:
      return "2024-03-05 13:14:15";
    case 12:
    case 13:
    case 15:
    case 17:
    case 30:
      // The length argument is needed because the first byte is NUL, which would end a plain C
      // string literal; the value also holds 0xFF.
      return std::string("\x00\x01\xFF", 3);
    default:
      // Each type without its own case gets a distinct value carrying markup characters and its
      // number. For example, type 0 gives v<&>"0.
      return "v<&>\"" + std::to_string(type);
  }
}

// What the table holds after the reader's conversions.
std::string Expected(int type, std::string_view valueText) {
  if (type == 2 || type == 3 || type == 4) return std::string(valueText);
  // These types are parsed as a double and printed again in the shortest form to_chars gives.
  // "2.5" stays "2.5", while "2.50" would become "2.5". Text that fails to parse leaves d at 0 and
  // yields "0".
  if (type == 6 || type == 7 || type == 8) {
    double d = 0;
    std::from_chars(valueText.data(), valueText.data() + valueText.size(), d);
    char buf[40];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, d).ptr);
  }
  return std::string(valueText);
}

// There are 38 columns for types 0 to 37 and three rows. Row 1 is all null, and rows 0 and 2 carry
// the sample values.
TEST(RoundTrip, EveryFieldTypeNullsAndSpecialCharacters) {
  TResultInfo info;
  info.verifyCode = "12";
  info.resultCode = "SUCCESS";
  RecordSetWriter writer(info);
  for (int type = 0; type <= 37; ++type)
    writer.AddColumn("c" + std::to_string(type) + (type % 5 == 0 ? " x" : ""), type, 8);
  for (int row = 0; row < 3; ++row) {
    writer.BeginRow();
    // The null row still passes the sample text; only the null flag may decide what the reader
    // reports.
    for (int type = 0; type <= 37; ++type) writer.AddValue(row == 1, SampleText(type));
    writer.EndRow();
  }
  writer.Finish();
  info.BuildFull("2024-01-01 00:00:00");

  ResponseReader reader;
  // The check code read back is the verifyCode set above, and the record count is the three rows
  // written.
  reader.ReadResponse(ResponseText(info));
  EXPECT_EQ(reader.CheckCode(), "12");
  EXPECT_EQ(reader.Rec().errorCode, 0);
  EXPECT_EQ(reader.Rec().totalRecords, 3);
  ResultTable table;
  ASSERT_TRUE(reader.FillResultSet(reader.Rec(), table));
  ASSERT_EQ(table.ColumnCount(), 38u);
  ASSERT_EQ(table.RowCount(), 3u);
  for (int type = 0; type <= 37; ++type) {
    const size_t c = static_cast<size_t>(type);
    EXPECT_EQ(table.Column(c).type, type);
    EXPECT_EQ(table.Column(c).name, "c" + std::to_string(type) + (type % 5 == 0 ? " x" : ""));
    std::string valueText;
    // The expected cell text comes from the writer's own value formatting rather than a literal
    // per type, then goes through the reader's numeric conversion in Expected.
    RecordSetWriter::AppendValueText(valueText, type, false, SampleText(type));
    for (size_t row : {0u, 2u}) {
      EXPECT_FALSE(table.IsNull(row, c)) << type;
      EXPECT_EQ(table.Text(row, c), Expected(type, valueText)) << "type " << type;
    }
    EXPECT_TRUE(table.IsNull(1, c)) << type;
  }
}

// No recordset is written here. The structure must read as empty, while the error text with markup
// characters and the time passed to BuildFull come back intact.
TEST(RoundTrip, ResponseWithoutRowsCarriesTheSystemTime) {
  TResultInfo info;
  info.verifyCode = "3";
  info.resultCode = "FAIL";
  info.errorCode = -2;
  info.errorInfo = "no such table: <t> & \"x\"";
  info.BuildFull("2024-01-02 03:04:05");
  ResponseReader reader;
  reader.ReadResponse(ResponseText(info));
  EXPECT_EQ(reader.Rec().resultText, "FAIL");
  EXPECT_EQ(reader.Rec().errorCode, -2);
  EXPECT_EQ(reader.Rec().errorText, "no such table: <t> & \"x\"");
  EXPECT_EQ(reader.Rec().systemTime, "2024-01-02 03:04:05");
  EXPECT_EQ(reader.Rec().Structure().Count(), 0u);
}

// One request and its answer through the service's channel on the other end.
class ChannelExchange : public ::testing::Test {
 protected:
  // The script runs on the peer's thread over a service channel on the accepted socket. The ASSERT
  // on Connect only leaves Serve, so a failed connect still lets the calling test run on.
  void Serve(std::function<void(PackageChannel&)> script) {
    peer.Serve([script = std::move(script)](TcpSocket& s) {
      PackageChannel channel(s);
      script(channel);
    });
    ASSERT_TRUE(bridge.Connect("127.0.0.1", peer.Port()));
  }

  // Members are destroyed in reverse order, so the bridge goes before the peer.
  LoopbackPeer peer;
  TdbProxySvBridge bridge;
};

TEST_F(ChannelExchange, RequestAndRecordsetAnswer) {
  std::string received;
  // The sentinel shows a script that never reached its receive.
  int receiveCode = -99;
  Serve([&](PackageChannel& channel) {
    receiveCode = channel.ReceivePackage(received);
    TResultInfo info;
    info.verifyCode = "1";
    info.resultCode = "SUCCESS";
    RecordSetWriter writer(info);
    writer.AddColumn("名称", 1, 20);
    writer.AddColumn("n", 3, 4);
    writer.BeginRow();
    writer.AddValue(false, "中文 <&>");
    writer.AddValue(false, "7");
    writer.EndRow();
    writer.Finish();
    info.BuildFull();
    channel.SendPackage(info.TakeBody());
  });
  TPackage package;
  package.SetVerifyCode("1");
  const std::string request = package.BuildSql("SELECT", "select '&lt;中' from t where a<1");
  // The bridge is given GB18030 text, yet the service channel must hand the script the same UTF-8
  // request, as the check below expects.
  ASSERT_TRUE(bridge.SendPackage(Utf8ToGb18030(request)));
  std::string answer;
  ASSERT_EQ(bridge.ReceivePackage(answer), 0);
  // Joining before reading receiveCode and received orders these reads after the peer thread's
  // writes to them.
  peer.Join();
  EXPECT_EQ(receiveCode, 0);
  EXPECT_EQ(received, request);
  ResponseReader reader;
  reader.ReadResponse(Gb18030ToUtf8(answer));
  ResultTable table;
  ASSERT_TRUE(reader.FillResultSet(reader.Rec(), table));
  ASSERT_EQ(table.RowCount(), 1u);
  EXPECT_EQ(table.Column(0).name, "名称");
  EXPECT_EQ(table.Text(0, 0), "中文 <&>");
  EXPECT_EQ(table.Int(0, 1), 7);
}

class ChannelBodySizes : public ChannelExchange, public ::testing::WithParamInterface<size_t> {};

// Bodies around the chunk size both ways; the largest sums below zero.
TEST_P(ChannelBodySizes, BodiesCrossBothWays) {
  const size_t bodySize = GetParam();
  // Up: package text the service reads. Down: bytes 0xFF, whose sum wraps below
  // zero in the largest body.
  const std::string upText(test::ContentForBodySize(bodySize), 'u');
  const std::string downText(test::ContentForBodySize(bodySize), '\xFF');
  const std::string up = test::StoredZlib(upText);
  const std::string down = test::StoredZlib(downText);
  // These confirm the helper built bodies of exactly the parameter size, so the sizes below test
  // what they claim.
  ASSERT_EQ(up.size(), bodySize);
  ASSERT_EQ(down.size(), bodySize);
  std::string received;
  int receiveCode = -99;
  Serve([&](PackageChannel& channel) {
    receiveCode = channel.ReceivePackage(received);
    channel.SendPackage(down);
  });
  // SendBody sends the body as given, and the service must give back the decompressed text.
  ASSERT_TRUE(bridge.SendBody(up));
  std::string answer;
  EXPECT_EQ(bridge.ReceivePackage(answer), 0);
  peer.Join();
  EXPECT_EQ(receiveCode, 0);
  // EXPECT_TRUE on a comparison keeps a multi-megabyte mismatch from being printed in full.
  EXPECT_TRUE(received == upText);
  EXPECT_TRUE(answer == downText);
}

// The middle three sizes are one below, at and one above 524288 bytes; the last is 9437185 bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, ChannelBodySizes,
                         ::testing::Values(12, 524287, 524288, 524289, (size_t{9} << 20) + 1));

// A zero return from ReceivePackage means the bridge accepted the trailer the service channel
// computed for this body.
TEST_F(ChannelExchange, ServiceTrailerIsCheckedAgainstTheBody) {
  Serve([&](PackageChannel& channel) {
    std::string ignored;
    channel.ReceivePackage(ignored);
    TResultInfo info;
    info.resultCode = "SUCCESS";
    info.BuildFull();
    channel.SendPackage(info.TakeBody());
  });
  ASSERT_TRUE(bridge.SendPackage(TPackage().BuildSql("SHAKEHAND", "0")));
  std::string answer;
  ASSERT_EQ(bridge.ReceivePackage(answer), 0);
  EXPECT_NE(answer.find("SUCCESS"), std::string::npos);
}

}  // namespace
}  // namespace scr
