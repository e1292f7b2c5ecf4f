// The query operations against the service's channel, parser and response builder.
#include "client/XmlQuery.h"

#include <gtest/gtest.h>

#include <memory>

#include "ScriptedService.h"
#include "protocol/Operation.h"
#include "protocol/RecordSetWriter.h"

namespace scr {
namespace {

using test::ScriptedService;

class XmlQueryTest : public ::testing::Test {
 protected:
  // The timeout is set after connecting.
  void Start(ScriptedService::Handler handler) {
    service = std::make_unique<ScriptedService>(std::move(handler));
    ASSERT_TRUE(bridge.Connect("127.0.0.1", service->Port()));
    bridge.SetTimeOut(2000);
  }
  // The service loop returns only when a receive fails, so the bridge is disconnected first;
  // joining before that could wait for good.
  void TearDown() override {
    bridge.Disconnect();
    if (service) service->Join();
  }

  TdbProxySvBridge bridge;
  // Declared after bridge, so the bridge it refers to is built first and destroyed last.
  TXmlQuery query{bridge};
  // It stays null in tests that never call Start, hence the check in TearDown.
  std::unique_ptr<ScriptedService> service;
};

TEST_F(XmlQueryTest, SessionOfHandshakeListOpenSelectAndExec) {
  Start([](const TRequest& r, TResultInfo& info) {
    switch (r.operation) {
      case kOpInstanceList:
        // The instance list travels in the result code field, and GetInstanceList must hand back
        // that text.
        info.resultCode = "demo,名称";
        break;
      case kOpOpenInstance:
        // OpenInstance must send four statements, with the instance name first and the password,
        // markup characters included, third and unescaped.
        if (r.statements.size() != 4 || r.statements[0] != "demo" || r.statements[2] != "p&<>") {
          info.resultCode = "FAIL";
          info.errorCode = -2;
        }
        break;
      case kOpSelect: {
        RecordSetWriter writer(info);
        writer.AddColumn("n", 3, 4);
        writer.AddColumn("s", 1, 10);
        writer.BeginRow();
        writer.AddValue(false, "5");
        // The echo shows the statement arrives unchanged, "&lt;" and "<" included.
        writer.AddValue(false, r.statements.at(0));  // echo the statement
        writer.EndRow();
        writer.Finish();
        break;
      }
      case kOpInsert:
        info.affectedCount = 3;
        break;
      default:
        break;
    }
    return true;
  });
  EXPECT_TRUE(query.ShakeHand());
  std::string list;
  query.GetInstanceList(list);
  EXPECT_EQ(list, "demo,名称");
  EXPECT_TRUE(query.OpenInstance("demo", "sa", "p&<>"));
  EXPECT_EQ(query.CurrentInstance(), "demo");
  ASSERT_EQ(query.Select("select '&lt;' as s where 1<2"), 0);
  ASSERT_EQ(query.ResultSet().RowCount(), 1u);
  EXPECT_EQ(query.ResultSet().Int(0, 0), 5);
  EXPECT_EQ(query.ResultSet().Text(0, 1), "select '&lt;' as s where 1<2");
  EXPECT_EQ(query.ExecSql("update t set a=1"), 0);
  // Each of the five calls above counts one request.
  EXPECT_EQ(query.RequestCounter(), 5);
  EXPECT_EQ(service->Operations(), (std::vector<int>{kOpShakehand, kOpInstanceList, kOpOpenInstance,
                                                     kOpSelect, kOpInsert}));
}

TEST_F(XmlQueryTest, FailedOpenKeepsTheInstanceAndErrorsCarryTheirText) {
  Start([](const TRequest& r, TResultInfo& info) {
    if (r.operation == kOpOpenInstance || r.operation == kOpInsert) {
      info.resultCode = "FAIL";
      info.errorCode = -2;
      info.errorInfo = "no such table: t";
    }
    return true;
  });
  // A failed open leaves the current instance as it was, here still empty.
  EXPECT_FALSE(query.OpenInstance("other", "u", ""));
  EXPECT_EQ(query.CurrentInstance(), "");
  EXPECT_EQ(query.ExecSql("drop table t"), -2);
  EXPECT_EQ(query.Result().errorText, "no such table: t");
}

TEST_F(XmlQueryTest, StaleVerifyCodeGivesMinusTen) {
  Start([](const TRequest& r, TResultInfo& info) {
    // The answer carries a verify code one below the request's, as a stale answer would.
    info.verifyCode = std::to_string(std::stoi(r.verifyCode) - 1);
    return true;
  });
  EXPECT_EQ(query.Select("select 1"), TXmlQuery::kCheckCodeMismatch);
  // ExecSql does not test the check code.
  EXPECT_EQ(query.ExecSql("delete from t"), 0);
}

// SelectRows reads the rows Select reads, and hands on no row of an answer that is
// not for this request or that reports an error.
TEST_F(XmlQueryTest, SelectRowsGivesWhatSelectGivesAndNothingOfAFailedAnswer) {
  // There are 20000 rows, which is enough for several batches. Every seventh s is null, every
  // third holds CJK text, and the rest hold markup characters; for example, i = 21 is both null
  // and a multiple of three.
  Start([](const TRequest& r, TResultInfo& info) {
    const std::string& sql = r.statements.at(0);
    if (sql == "stale") info.verifyCode = std::to_string(std::stoi(r.verifyCode) - 1);
    if (sql == "error") {
      info.resultCode = "FAIL";
      info.errorCode = -2;
      info.errorInfo = "no such table: t";
    }
    RecordSetWriter writer(info);
    writer.AddColumn("n", 3, 4);
    writer.AddColumn("s", 1, 10);
    for (int i = 0; i < 20000; ++i) {
      writer.BeginRow();
      writer.AddValue(false, std::to_string(i));
      writer.AddValue(i % 7 == 0, i % 3 == 0 ? "名称 " + std::to_string(i) : "a<b&c");
      writer.EndRow();
    }
    writer.Finish();
    return true;
  });
  struct Case {
    const char* sql;
    int code;
  };
  // The stale and error cases must deliver no rows at all; only the good case is compared with
  // Select.
  for (const Case c :
       {Case{"rows", 0}, Case{"stale", TXmlQuery::kCheckCodeMismatch}, Case{"error", -2}}) {
    SCOPED_TRACE(c.sql);
    ResultTable streamed;
    const int code = query.SelectRows(c.sql, [&](const ResultTable& batch) {
      if (streamed.ColumnCount() == 0) {
        for (const ResultColumn& column : batch.Columns()) streamed.AddColumn(column);
      }
      for (size_t r = 0; r < batch.RowCount(); ++r) {
        streamed.BeginRow();
        for (size_t col = 0; col < batch.ColumnCount(); ++col) {
          if (!batch.IsNull(r, col)) streamed.SetCell(col, batch.Text(r, col));
        }
        streamed.PostRow();
      }
    });
    EXPECT_EQ(code, c.code);
    if (c.code != 0) {
      EXPECT_EQ(streamed.RowCount(), 0u);
      continue;
    }
    ASSERT_EQ(query.Select(c.sql), 0);
    const ResultTable& whole = query.ResultSet();
    ASSERT_EQ(streamed.RowCount(), whole.RowCount());
    ASSERT_EQ(streamed.ColumnCount(), whole.ColumnCount());
    for (size_t r = 0; r < whole.RowCount(); ++r) {
      for (size_t col = 0; col < whole.ColumnCount(); ++col) {
        ASSERT_EQ(streamed.IsNull(r, col), whole.IsNull(r, col)) << r;
        ASSERT_EQ(streamed.Text(r, col), whole.Text(r, col)) << r;
      }
    }
  }
  // The last call was the "error" case, so Result still holds its error text.
  EXPECT_EQ(query.Result().errorText, "no such table: t");
}

// Starting from 999999, the three requests carry 1000000, then 0, then 1, so the number wraps to
// zero after one million.
TEST_F(XmlQueryTest, RequestNumberWrapsToZeroAfterOneMillion) {
  std::vector<std::string> codes;
  Start([&](const TRequest& r, TResultInfo&) {
    codes.push_back(r.verifyCode);
    return true;
  });
  query.SetRequestCounter(999999);
  EXPECT_EQ(query.Select("select 1"), 0);
  EXPECT_EQ(query.Select("select 1"), 0);
  EXPECT_EQ(query.Select("select 1"), 0);
  EXPECT_EQ(codes, (std::vector<std::string>{"1000000", "0", "1"}));
}

TEST_F(XmlQueryTest, ResponseWithoutErrorCodeFails) {
  // A service that answers with a package lacking ERRORCODE.
  test::LoopbackPeer peer;
  peer.Serve([](TcpSocket& s) {
    PackageChannel channel(s);
    std::string text;
    channel.ReceivePackage(text);
    channel.SendPackage(ZlibCompress("<PACKAGE><VERIFYCODE>1</VERIFYCODE></PACKAGE>"));
  });
  ASSERT_TRUE(bridge.Connect("127.0.0.1", peer.Port()));
  EXPECT_EQ(query.Select("select 1"), -1);
  peer.Join();
}

TEST_F(XmlQueryTest, DisconnectedBridgeSendsNothing) {
  EXPECT_EQ(query.Select("select 1"), TXmlQuery::kNotConnected);
  EXPECT_EQ(query.ExecSql("delete from t"), TXmlQuery::kNotConnected);
  // A request refused for lack of a connection is not counted.
  EXPECT_EQ(query.RequestCounter(), 0);
}

TEST_F(XmlQueryTest, DisconnectReturnsWithoutAnAnswer) {
  // The handler sends no answer, so SendDisconnect must return without waiting for one.
  Start([](const TRequest&, TResultInfo&) { return false; });
  query.SendDisconnect();
  bridge.Disconnect();
  service->Join();
  EXPECT_EQ(service->Operations(), std::vector<int>{kOpDisconnect});
  // The disconnect request carries an empty LOCALID element.
  EXPECT_NE(service->Texts().at(0).find("<LOCALID>\r\n        \r\n    </LOCALID>"),
            std::string::npos);
}

TEST_F(XmlQueryTest, LostConnectionGivesMinusThreeThenNotConnected) {
  test::LoopbackPeer peer;
  // The peer reads one request and then resets the connection instead of answering.
  peer.Serve([](TcpSocket& s) {
    std::string body, trailer;
    test::ReadClientPacket(s, body, trailer);
    test::ResetConnection(s);
  });
  ASSERT_TRUE(bridge.Connect("127.0.0.1", peer.Port()));
  EXPECT_EQ(query.Select("select 1"), -3);
  // After -3 the bridge counts itself disconnected, so the next Select is refused without sending.
  EXPECT_FALSE(bridge.IsConnected());
  EXPECT_EQ(query.Select("select 1"), TXmlQuery::kNotConnected);
  peer.Join();
}

}  // namespace
}  // namespace scr
