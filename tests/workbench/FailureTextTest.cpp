// What the workbench says when an exchange with a data service fails: in Chinese,
// naming the service, the reason and the time-out, from a real refused connect.
#include "workbench/core/FailureText.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "client/XmlQuery.h"
#include "workbench/core/CommandRunner.h"
#include "workbench/core/ServerInfo.h"

namespace scr {
namespace {

// A port of this machine on which nothing listens.
int ClosedPort() {
  // Binding to port 0 of the loopback address lets the system pick a free port. getsockname reads
  // it back, and closing the socket leaves nothing listening on it.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// A select against that port has its connection refused. The outcome's text must name host and
// port, the refusal and what to check.
TEST(FailureTextTest, AReconnectThatIsRefusedNamesTheServiceAndWhatToDo) {
  const QString port = QString::number(ClosedPort());
  TServerInfo server("demo", "127.0.0.1");
  server.port = port;
  TCommandRunner runner(server, server.Query());
  const TCommandOutcome outcome = runner.Run({}, TRequestKind::Select, "select 1");
  ASSERT_TRUE(outcome.reconnectFailed);
  const QString text = outcome.errorText;
  EXPECT_TRUE(text.contains("127.0.0.1:" + port)) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("拒绝连接"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("请确认服务已启动"))) << text.toStdString();
}

TEST(FailureTextTest, EveryCodeReadsInChineseWithItsDetails) {
  // The time-out is in milliseconds: 300000 reads as 300 seconds, as the first case expects.
  const TFailureText text("db.example", "6081", 300000);
  struct Case {
    QString said;
    QString holds;
  };
  // An unknown code is shown with its number, and a detail string passed to Load is kept in the
  // text. A system error number is reported as a system error.
  const Case cases[] = {
      {text.Query(TXmlQuery::kFailed), QStringLiteral("300 秒")},
      {text.Query(TXmlQuery::kFailed), QStringLiteral("db.example:6081")},
      {text.Query(TXmlQuery::kCheckCodeMismatch), QStringLiteral("重新连接")},
      {text.Query(-77), QStringLiteral("错误码 -77")},
      {text.Send(-3, "/tmp/a.txt"), QStringLiteral("/tmp/a.txt")},
      {text.Load(-5, "DOC7"), QStringLiteral("DOC7")},
      {text.Load(-5, "DOC7"), QStringLiteral("重新获取")},
      {text.Load(-2, "DOC7", "no file for DOC7 version 3"), QStringLiteral("version 3")},
      {text.Load(-2, "DOC7", "no file for DOC7 version 3"), QStringLiteral("版本号")},
      {text.Unreachable(11001, 0), QStringLiteral("找不到该主机")},
      {text.Unreachable(10000, ECONNREFUSED), QStringLiteral("系统错误")},
  };
  // Each text must hold its expected piece; on failure both are printed.
  for (const Case& c : cases) {
    EXPECT_TRUE(c.said.contains(c.holds)) << c.said.toStdString() << " / " << c.holds.toStdString();
    // No English sentence of the command-line client leaks through.
    EXPECT_FALSE(c.said.contains("the ")) << c.said.toStdString();
  }
}

}  // namespace
}  // namespace scr
