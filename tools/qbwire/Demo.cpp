/*
 * Runs a full client–relay–service exchange on loopback using three threads. The service thread
 * accepts one connection and answers each parsed request until DISCONNECT or a failed receive. The
 * relay thread accepts the client, connects upstream to the service and hands both sockets to
 * WireRelay, which prints each packet. The main thread plays the client: it sends SHAKEHAND, a
 * SELECT whose answer it checks and prints, and then DISCONNECT. The relay and the client's own
 * output share one mutex for printing, and both threads are joined before the result line.
 */
#include "tools/qbwire/Demo.h"

#include <iostream>
#include <mutex>
#include <thread>

#include "client/DbProxySvBridge.h"
#include "client/Package.h"
#include "client/ResponseReader.h"
#include "common/TextCodec.h"
#include "platform/TcpSocket.h"
#include "protocol/PackageChannel.h"
#include "protocol/RecordSetWriter.h"
#include "protocol/RequestParser.h"
#include "protocol/ResultInfo.h"
#include "tools/qbwire/WireRelay.h"

namespace scr::qbwire {
namespace {

// The wait, in milliseconds, given to each listener's single Accept.
constexpr int kAcceptMs = 10000;

// The recordset of the demonstration's SELECT.
void WriteDemoRecordSet(TResultInfo& info) {
  RecordSetWriter writer(info);
  // Five columns are added, and every row below adds exactly five values in the same order.
  writer.AddColumn("id", 3, 4);
  writer.AddColumn("名称", 1, 20);
  writer.AddColumn("price", 6, 8);
  writer.AddColumn("created", 11, 8);
  writer.AddColumn("note", 1, 40);
  struct Row {
    const char* id;
    const char* name;
    const char* price;
    const char* created;
    const char* note;  // nullptr for a null
  };
  const Row rows[] = {
      {"1", "文档归档", "12.5", "2024-03-05 09:30:00", "first <row> & \"quoted\""},
      {"2", "report", "0.25", "2024-03-06 17:45:10", nullptr},
      {"3", "数据服务", "1024", "2024-03-07 08:00:00", "a < b > c"},
  };
  for (const Row& r : rows) {
    writer.BeginRow();
    writer.AddValue(false, r.id);
    writer.AddValue(false, r.name);
    writer.AddValue(false, r.price);
    writer.AddValue(false, r.created);
    // The null flag is set only for a missing note; its value is then the empty string.
    writer.AddValue(r.note == nullptr, r.note ? r.note : "");
    writer.EndRow();
  }
  writer.Finish();
}

// The service half: answers until DISCONNECT or the end of the connection.
void ServeDemo(TcpSocket socket) {
  PackageChannel channel(socket);
  const RequestParser parser;
  for (;;) {
    std::string text;
    if (channel.ReceivePackage(text) != PackageChannel::kReceiveOk) return;
    const TRequest request = parser.Parse(text);
    TResultInfo info;
    // The request's verify code is echoed back, so the client can match each answer to its
    // request.
    info.verifyCode = request.verifyCode;
    switch (request.operation) {
      case kOpShakehand:
        info.resultCode = "SUCCESS";
        break;
      case kOpSelect:
        info.resultCode = "SUCCESS";
        WriteDemoRecordSet(info);
        break;
      // DISCONNECT gets no answer: the loop ends and the service thread finishes.
      case kOpDisconnect:
        return;
      default:
        // Any other operation gets a FAIL answer with error code -2 instead of being dropped, so
        // the client always gets a reply.
        info.resultCode = "FAIL";
        info.errorCode = -2;
        info.errorInfo = "the demonstration answers SHAKEHAND and SELECT only";
        break;
    }
    info.BuildFull();
    channel.SendPackage(info.TakeBody());
  }
}

// One exchange of the client half; 0 and the UTF-8 answer, or the receive code.
int Exchange(TdbProxySvBridge& bridge, const std::string& request, std::string& answer) {
  // A send failure returns -1. Otherwise the code comes from ReceivePackage, and the answer is
  // filled only when that code is 0.
  if (!bridge.SendPackage(Utf8ToGb18030(request))) return -1;
  std::string raw;
  const int code = bridge.ReceivePackage(raw);
  if (code == 0) answer = Gb18030ToUtf8(raw);
  return code;
}

}  // namespace

int RunDemo(const ReportOptions& options) {
  TcpSocket serviceListener;
  TcpSocket relayListener;
  // Port 0 lets the system pick free ports; LocalPort then reads back which ones were chosen.
  if (!serviceListener.Listen("127.0.0.1", 0) || !relayListener.Listen("127.0.0.1", 0)) {
    std::cerr << "qbwire demo: cannot listen on 127.0.0.1\n";
    return 1;
  }
  const uint16_t servicePort = serviceListener.LocalPort();
  const uint16_t relayPort = relayListener.LocalPort();
  // Held by the relay's printing and by the client's output below, so the two never interleave on
  // std::cout.
  std::mutex outLock;
  std::cout << "qbwire demo: service half on 127.0.0.1:" << servicePort
            << ", relay on 127.0.0.1:" << relayPort << "\n\n";

  // Both lambdas capture locals by reference, which works because the threads are joined before
  // RunDemo returns.
  std::thread service([&] { ServeDemo(serviceListener.Accept(kAcceptMs)); });
  std::thread relay([&] {
    TcpSocket client = relayListener.Accept(kAcceptMs);
    TcpSocket upstream;
    if (!client.IsOpen() || !upstream.Connect("127.0.0.1", servicePort)) return;
    WireRelay(std::move(client), std::move(upstream), std::cout, outLock, options).Run();
  });

  int status = 0;
  {
    TdbProxySvBridge bridge;
    if (!bridge.Connect("127.0.0.1", std::to_string(relayPort))) {
      std::cerr << "qbwire demo: cannot connect to the relay\n";
      status = 1;
    } else {
      TPackage package;
      std::string answer;
      package.SetVerifyCode("1");
      // A failed handshake is printed but does not set the status; the demo still goes on to the
      // SELECT.
      int code = Exchange(bridge, package.BuildSql("SHAKEHAND", TPackage::FloatText(0)), answer);
      {
        std::lock_guard lock(outLock);
        std::cout << "client: handshake " << (code == 0 ? "answered" : "failed, code ")
                  << (code == 0 ? "" : std::to_string(code)) << "\n\n";
      }
      package.SetVerifyCode("2");
      code = Exchange(bridge,
                      package.BuildSql("SELECT",
                                       "select id, 名称, price, created, note from demo "
                                       "where price < 2000"),
                      answer);
      if (code != 0) {
        std::cerr << "qbwire demo: SELECT failed, receive code " << code << "\n";
        status = 1;
      } else {
        ResponseReader reader;
        reader.ReadResponse(answer);
        ResultTable table;
        std::lock_guard lock(outLock);
        std::cout << "client: SELECT answered " << reader.Rec().resultText << ", error code "
                  << reader.Rec().errorCode << ", verify code " << reader.CheckCode() << "\n";
        // The answer must carry verify code "2", the code set for the SELECT, and its recordset
        // must fill the table. Otherwise the demo fails without printing the table.
        if (reader.CheckCode() != "2" || !reader.FillResultSet(reader.Rec(), table)) {
          status = 1;
        } else {
          std::cout << "\n";
          PrintTable(std::cout, table);
          std::cout << "\n";
        }
      }
      package.SetVerifyCode("3");
      // No answer is read, because ServeDemo returns on DISCONNECT without replying.
      bridge.SendPackage(Utf8ToGb18030(package.BuildDisconnect("DISCONNECT", "0", "")));
      bridge.Disconnect();
    }
  }
  // The service thread ends after DISCONNECT, and the relay thread ends when its Run returns.
  service.join();
  relay.join();
  std::cout << (status == 0 ? "qbwire demo: done\n" : "qbwire demo: FAILED\n");
  return status;
}

}  // namespace scr::qbwire
