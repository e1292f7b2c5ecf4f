/*
 * Implements qbwire's offline and one-shot commands. decode reads a whole capture and runs it
 * through PacketDecoder in one piece. encode frames UTF-8 text the way one side of the wire does.
 * request prints the package text that TPackage builds for an operation. send pushes a package
 * text over one TdbProxySvBridge connection and prints the parsed answer. Every command returns a
 * process exit code: 2 for unreadable input, 1 for a failed check or exchange.
 */
#include "tools/qbwire/Commands.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "client/DbProxySvBridge.h"
#include "client/Package.h"
#include "client/ResponseReader.h"
#include "common/StringUtil.h"
#include "common/TextCodec.h"
#include "platform/TcpSocket.h"
#include "protocol/ZlibCodec.h"

namespace scr::qbwire {
namespace {

bool ReadAll(const std::string& file, std::string& data) {
  // Input comes from standard input when the name is empty or "-".
  if (file.empty() || file == "-") {
    data.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "qbwire: cannot read " << file << "\n";
    return false;
  }
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::string Arg(const std::vector<std::string>& args, size_t i, std::string fallback = {}) {
  return i < args.size() ? args[i] : fallback;
}

int64_t NumberArg(const std::vector<std::string>& args, size_t i) {
  // A missing or unparsable number counts as 0.
  return ParseInt64(Arg(args, i, "0")).value_or(0);
}

}  // namespace

int RunDecode(const std::string& file, const ReportOptions& options) {
  std::string data;
  // 2 marks unreadable input; 1 is kept for packets that fail a check.
  if (!ReadAll(file, data)) return 2;
  PacketDecoder decoder;
  std::vector<WirePacket> packets;
  // The whole capture is fed at once, so every complete packet comes out of this one call.
  decoder.Feed(data, packets);
  int number = 0;
  bool failed = false;
  for (const auto& p : packets) {
    PrintPacket(std::cout, p, ++number, "", options);
    failed = failed || !p.Ok();
  }
  // A capture that ends inside a packet, or holds lines or bytes outside any packet, also counts
  // as a failure.
  const std::string rest = decoder.Finish();
  if (!rest.empty()) {
    std::cout << "end of capture: " << rest << "\n";
    failed = true;
  }
  std::cout << packets.size() << " packet(s), " << (failed ? "with failures" : "all checks passed")
            << "\n";
  return failed ? 1 : 0;
}

int RunEncode(const std::string& from, const std::string& file) {
  std::string text;
  if (!ReadAll(file, text)) return 2;
  // The body is the text converted to GB18030 and then compressed. The length line holds the size
  // of the compressed bytes.
  const std::string body = ZlibCompress(Utf8ToGb18030(text));
  std::string out = std::to_string(body.size());
  out += kLineEnd;
  out += body;
  // The service side ends with the decimal byte sum of the body; the client side ends with the
  // word "success".
  out += from == "service" ? std::to_string(ByteSum(body)) : std::string("success");
  out += kLineEnd;
  std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
  // A failed write to stdout gives exit code 1.
  return std::cout ? 0 : 1;
}

int RunRequest(const std::string& operation, const std::vector<std::string>& args,
               const std::string& verifyCode) {
  TPackage package;
  package.SetVerifyCode(verifyCode);
  // The operation is matched in upper case and passed on in that form, so "open_instance" builds
  // the same package as "OPEN_INSTANCE".
  const std::string op = UpperAscii(operation);
  std::string text;
  if (op == "OPEN_INSTANCE") {
    text = package.BuildOpenInstance(op, Arg(args, 0), Arg(args, 1), Arg(args, 2));
  } else if (op == "DISCONNECT") {
    text = package.BuildDisconnect(op, Arg(args, 0, "0"), Arg(args, 1));
  } else if (op == "FILE_SEND_BEGIN" || op == "FILE_SEND_FINISH") {
    // NAME [CREATEDIR LOADMODE DOCID CRC SIZE]
    text = package.BuildFileSend(op, Arg(args, 0), Arg(args, 1) == "true",
                                 static_cast<int>(NumberArg(args, 2)), Arg(args, 3),
                                 static_cast<uint32_t>(NumberArg(args, 4)),
                                 static_cast<uint64_t>(NumberArg(args, 5)));
  } else if (op == "FILE_SEND_DATA") {
    // NAME BLOCKFILE [CRC SIZE]
    std::string block;
    // Without a block file the block stays empty. A block file that cannot be read stops with 2
    // before anything is printed.
    if (args.size() > 1 && !ReadAll(args[1], block)) return 2;
    text = package.BuildFileData(op, Arg(args, 0), block, static_cast<uint32_t>(NumberArg(args, 2)),
                                 static_cast<uint64_t>(NumberArg(args, 3)));
  } else if (op == "FILE_LOAD_BEGIN") {
    // DOCID [VERNO LOADMODE]
    text = package.BuildFileLoad(op, Arg(args, 0), static_cast<int>(NumberArg(args, 1)),
                                 static_cast<int>(NumberArg(args, 2)), Arg(args, 0));
  } else {
    // Any other operation sends its arguments joined by single blanks as one text. An empty
    // argument becomes " " for INSTANCE_LIST and "0" for SHAKEHAND.
    std::string argument = Join(args, " ");
    if (op == "INSTANCE_LIST" && argument.empty()) argument = " ";
    if (op == "SHAKEHAND" && argument.empty()) argument = "0";
    text = package.BuildSql(op, argument);
  }
  std::cout << text;
  return 0;
}

int RunSend(const std::string& host, const std::string& port, const std::string& file,
            int timeOutMs, const ReportOptions& options) {
  std::string text;
  if (!ReadAll(file, text)) return 2;
  TdbProxySvBridge bridge;
  bridge.SetTimeOut(timeOutMs);
  bridge.SetDiagnosticSink([](std::string_view note) { std::cerr << "note: " << note << "\n"; });
  if (!bridge.Connect(host, port)) {
    std::cerr << "qbwire: cannot connect to " << host << ":" << port << "\n";
    return 1;
  }
  // The text is converted to GB18030 before sending, as in RunEncode. The answer is converted back
  // to UTF-8 before it is parsed.
  if (!bridge.SendPackage(Utf8ToGb18030(text))) {
    std::cerr << "qbwire: sending failed (socket error " << bridge.Socket().LastError() << ")\n";
    return 1;
  }
  std::string answer;
  const int code = bridge.ReceivePackage(answer);
  // A nonzero receive code means no answer was parsed, so nothing else is printed.
  if (code != 0) {
    std::cerr << "qbwire: no answer, receive code " << code << "\n";
    return 1;
  }
  const std::string utf8 = Gb18030ToUtf8(answer);
  if (options.showText) std::cout << utf8 << "\n";
  ResponseReader reader;
  reader.ReadResponse(utf8);
  std::cout << "result " << reader.Rec().resultText << ", error code " << reader.Rec().errorCode;
  if (!reader.Rec().errorText.empty()) std::cout << ": " << reader.Rec().errorText;
  std::cout << "\n";
  // A table is printed only when the answer describes columns and FillResultSet succeeds.
  if (reader.Rec().Structure().Count() > 0) {
    ResultTable table;
    if (reader.FillResultSet(reader.Rec(), table)) PrintTable(std::cout, table);
  }
  // A delivered answer that carries a nonzero error code still gives exit code 1.
  return reader.Rec().errorCode == 0 ? 0 : 1;
}

}  // namespace scr::qbwire
