// The client's packaged answers against a scripted service that sends a first
// package and its follow-ups: the codes of SelectPackage and SelectPrd, and the
// tables they fill.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LoopbackPeer.h"
#include "client/XmlQuery.h"
#include "platform/db/FieldType.h"
#include "protocol/DatasetWriter.h"
#include "protocol/PackageChannel.h"
#include "protocol/RequestParser.h"
#include "protocol/ResultInfo.h"

namespace scr {
namespace {

using test::LoopbackPeer;

// Two upper-case digits per byte, high nibble first. For example, byte 0xAB gives "AB".
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// A flat file with rows 1..rows of one integer column "n".
std::string FlatFile(int rows) {
  // Each row is written from its own one-row DbResultSet at row index 0.
  DatasetWriter writer;
  writer.AddTable("result");
  DbColumn column;
  column.name = "n";
  column.type = kFtInteger;
  column.size = 4;
  writer.SetColumns(0, std::vector<DbColumn>{column});
  std::string out;
  writer.OpenMemory(out);
  for (int i = 1; i <= rows; ++i) {
    DbResultSet row;
    row.AddColumn(column);
    row.AppendValue(std::to_string(i));
    row.EndRow();
    writer.WriteRow(row, 0);
  }
  writer.Finish();
  return out;
}

// What the scripted service answers to the one packaged request.
struct Script {
  // announced goes into the first package's recordDataSize. Each payload is then sent hex-encoded
  // as one follow-up. expected is the code that SelectPackage must return.
  const char* name;
  std::string resultCode = "SUCCESS";
  int errorCode = 0;
  bool staleVerifyCode = false;
  int64_t announced = 0;
  std::vector<std::string> payloads;  // bytes of each follow-up; "!" sends FAIL / -1
  int expected = 0;
};

class PackageSelectTest : public ::testing::Test {
 protected:
  // The previous connection and peer thread are closed and joined before a new peer starts, so
  // each script gets a fresh service and a fresh connection. The lambda captures the script by
  // copy, so the peer thread holds its own Script.
  void Serve(const Script& script) {
    bridge_.Disconnect();
    if (peer_) peer_->Join();
    peer_ = std::make_unique<LoopbackPeer>();
    peer_->Serve([script](TcpSocket& socket) {
      PackageChannel channel(socket);
      const RequestParser parser;
      std::string text;
      // Exactly one request is answered. If the receive fails, nothing is sent.
      if (channel.ReceivePackage(text) != PackageChannel::kReceiveOk) return;
      const TRequest request = parser.Parse(text);
      TResultInfo first;
      // A stale script answers with verify code "0" in place of the request's own code. The
      // follow-ups always echo the request's code.
      first.verifyCode = script.staleVerifyCode ? "0" : request.verifyCode;
      first.resultCode = script.resultCode;
      first.errorCode = script.errorCode;
      first.recordDataSize = script.announced;
      first.AddPackagedRecordSet(1);
      first.BuildFull();
      channel.SendPackage(first.TakeBody());
      for (const std::string& payload : script.payloads) {
        TResultInfo next;
        next.verifyCode = request.verifyCode;
        next.resultCode = payload == "!" ? "FAIL" : "SUCCESS";
        next.errorCode = payload == "!" ? -1 : 0;
        if (payload != "!") next.recordData = Hex(payload);
        next.BuildChunk();
        channel.SendPackage(next.TakeBody());
      }
      // The connection is held open by waiting for a package that never comes. The wait ends when
      // the client disconnects in the next Serve or in TearDown.
      channel.ReceivePackage(text);  // until the client goes
    });
    ASSERT_TRUE(bridge_.Connect("127.0.0.1", peer_->Port()));
    bridge_.SetTimeOut(60000);  // a client that waited for a time-out would show
  }
  void TearDown() override {
    bridge_.Disconnect();
    if (peer_) peer_->Join();
  }

  std::unique_ptr<LoopbackPeer> peer_;
  TdbProxySvBridge bridge_;
  TXmlQuery query_{bridge_};
};

// Loaded splits the file after 10 bytes into two follow-ups and gives 0 and three rows. An
// announced size of 0 gives -5, and so does a FAIL follow-up. Four delivered bytes that are not a
// dataset give -3. A service error code of -8 comes back as -8. A verify code that does not match
// gives -10.
TEST_F(PackageSelectTest, CodesOfSelectPackage) {
  const std::string file = FlatFile(3);
  const int64_t size = static_cast<int64_t>(file.size());
  const std::vector<Script> scripts = {
      {"Loaded", "SUCCESS", 0, false, size, {file.substr(0, 10), file.substr(10)}, 0},
      {"SizeZero", "SUCCESS", 0, false, 0, {}, -5},
      {"FollowUpFails", "SUCCESS", 0, false, size, {file.substr(0, 10), "!"}, -5},
      {"NoDataset", "SUCCESS", 0, false, 4, {"abcd"}, -3},
      {"SaveFailed", "failt!", -8, false, 0, {}, -8},
      {"StaleVerifyCode", "SUCCESS", 0, true, size, {file}, -10},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    Serve(script);
    EXPECT_EQ(query_.SelectPackage("select n from t"), script.expected);
    if (script.expected == 0) {
      ASSERT_EQ(query_.PackageSet().RowCount(), 3u);
      EXPECT_EQ(query_.PackageSet().Column(0).name, "n");
      EXPECT_EQ(query_.PackageSet().Text(2, 0), "3");
    }
  }
}

// WriteRow's second argument picks the row of the set. The master gets row 0 ("1"), and its detail
// gets rows 1 and 2 ("7", "8"). DetailEnd(0) is therefore 2.
TEST_F(PackageSelectTest, SelectPrdLoadsTheTree) {
  DatasetWriter writer;
  writer.AddTable("master");
  writer.AddTable("detail", 0, "id");
  DbColumn column;
  column.name = "id";
  column.type = kFtInteger;
  writer.SetColumns(0, std::vector<DbColumn>{column});
  writer.SetColumns(1, std::vector<DbColumn>{column});
  std::string file;
  writer.OpenMemory(file);
  DbResultSet rows;
  rows.AddColumn(column);
  for (const char* v : {"1", "7", "8"}) {
    rows.AppendValue(v);
    rows.EndRow();
  }
  writer.WriteRow(rows, 0);
  writer.BeginDetail(1);
  writer.WriteRow(rows, 1);
  writer.WriteRow(rows, 2);
  writer.EndDetail();
  ASSERT_TRUE(writer.Finish()) << writer.Error();

  // The remaining fields keep their defaults: SUCCESS, error code 0, and the matching verify code.
  Script script;
  script.name = "Tree";
  script.announced = static_cast<int64_t>(file.size());
  script.payloads = {file};
  Serve(script);
  ASSERT_EQ(query_.SelectPrd("S1", "select id from master"), 0);
  const DatasetNode& master = query_.PrdSet();
  EXPECT_EQ(master.name, "master");
  ASSERT_EQ(master.table.RowCount(), 1u);
  ASSERT_EQ(master.details.size(), 1u);
  EXPECT_EQ(master.details[0]->table.RowCount(), 2u);
  EXPECT_EQ(master.details[0]->DetailEnd(0), 2u);
}

// Serve is never called, so the bridge has no connection and neither call reaches a service.
TEST_F(PackageSelectTest, ADisconnectedBridgeSendsNothing) {
  EXPECT_EQ(query_.SelectPackage("select 1"), TXmlQuery::kNotConnected);
  EXPECT_EQ(query_.SelectPrd("S1", "select 1"), TXmlQuery::kNotConnected);
}

}  // namespace
}  // namespace scr
