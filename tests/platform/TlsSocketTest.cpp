// TLS through TcpSocket over loopback with certificates made by the openssl program:
// who is accepted, who is refused and how, and that lines, large buffers, a close
// and the wake descriptor behave as they do in the clear.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <future>
#include <string>
#include <thread>

#include "platform/TcpSocket.h"
#include "platform/TlsContext.h"
#include "tests/platform/TempDir.h"
#include "tests/support/TestCertificates.h"

namespace scr {
namespace {

// Upper bound in milliseconds for connects, accepts, handshakes and reads; each returns as soon as
// it can.
constexpr int kWait = 5000;

// The certificates are made once for the whole suite in one temporary folder. Each test gets its
// own listener on a loopback port that the system picks.
class TlsSocket : public ::testing::Test {
 protected:
  // These are plain pointers because they live across tests. They are deleted in reverse order,
  // since the certificates' files lie inside the folder.
  static void SetUpTestSuite() {
    folder_ = new test::TempDir();
    certificates_ = new test::TestCertificates(folder_->Path());
  }
  static void TearDownTestSuite() {
    delete certificates_;
    delete folder_;
  }

  void SetUp() override {
    // Every test fails here if the openssl program could not make the certificates.
    ASSERT_TRUE(certificates_->Ok()) << "the openssl program could not make the certificates";
    ASSERT_TRUE(listener_.Listen("127.0.0.1", 0));
  }

  static const test::TestCertificates& Certs() { return *certificates_; }

  // An empty clientCa makes a service that does not ask for a client certificate. EXPECT rather
  // than ASSERT lets this helper return a value, so a refused context comes back null.
  static std::shared_ptr<TlsContext> Service(const std::string& certificate, const std::string& key,
                                             const std::string& clientCa = {}) {
    std::string error;
    auto context = TlsContext::ForService({certificate, key, clientCa}, error);
    EXPECT_TRUE(context) << error;
    return context;
  }
  static std::shared_ptr<TlsContext> Client(TlsContext::ClientOptions options) {
    std::string error;
    auto context = TlsContext::ForClient(options, error);
    EXPECT_TRUE(context) << error;
    return context;
  }

  // Accepts one connection on a thread and runs the service's handshake on it.
  std::future<bool> AcceptTls(std::shared_ptr<TlsContext> context) {
    // served_ is written on the async thread. The test reads it only after get(), which waits for
    // that thread.
    return std::async(std::launch::async, [this, context] {
      served_ = listener_.Accept(kWait);
      served_.SetTls(context);
      return served_.HandshakeTls(kWait);
    });
  }

  // The TLS context is set before Connect, so Connect also runs the client's handshake and its
  // result covers both. host is the name the service's certificate is checked against.
  bool ConnectTls(std::shared_ptr<TlsContext> context, const std::string& host = "127.0.0.1") {
    client_.SetTls(std::move(context));
    return client_.Connect(host, listener_.LocalPort(), kWait);
  }

  static inline test::TempDir* folder_ = nullptr;
  static inline test::TestCertificates* certificates_ = nullptr;
  TcpSocket listener_;
  TcpSocket served_;
  TcpSocket client_;
};

// One handshake scenario: which certificate the service shows, what the client checks and shows,
// and the outcome expected on each side.
struct HandshakeCase {
  const char* name;
  bool strangerService;  // the service shows the certificate of the other CA
  bool wrongName;        // the service shows a certificate for another name
  bool verify;
  bool clientCaRequired;
  bool clientShowsCertificate;
  int clientCode;  // of Connect
  bool serviceOk;
};

class TlsHandshake : public TlsSocket, public ::testing::WithParamInterface<HandshakeCase> {};

TEST_P(TlsHandshake, AcceptsOrRefusesAsConfigured) {
  const HandshakeCase& c = GetParam();
  // wrongName makes the service show the client's certificate, which is signed by the trusted CA
  // but issued for another name.
  const std::string certificate = c.strangerService ? Certs().StrangerCertificate()
                                  : c.wrongName     ? Certs().ClientCertificate()
                                                    : Certs().ServiceCertificate();
  const std::string key = c.strangerService ? Certs().StrangerKey()
                          : c.wrongName     ? Certs().ClientKey()
                                            : Certs().ServiceKey();
  // The required client CA is the same CA the client trusts, so a shown client certificate passes.
  auto served = AcceptTls(Service(certificate, key, c.clientCaRequired ? Certs().Ca() : ""));
  TlsContext::ClientOptions options;
  options.verify = c.verify;
  options.caFile = Certs().Ca();
  if (c.clientShowsCertificate) {
    options.certificate = Certs().ClientCertificate();
    options.key = Certs().ClientKey();
  }
  const bool connected = ConnectTls(Client(options));
  EXPECT_EQ(client_.LastError(), c.clientCode) << client_.TlsFailure();
  if (connected && !c.serviceOk) {
    // TLS 1.3 finishes the client's handshake before the service has checked the
    // client's certificate: the refusal arrives as the end of the connection.
    char byte;
    EXPECT_EQ(client_.RecvBuffer(&byte, 1, kWait), 0u);
    EXPECT_TRUE(IsConnectionLost(client_.LastError()));
  }
  EXPECT_EQ(served.get(), c.serviceOk) << served_.TlsFailure();
  // A refused certificate is reported with text that names the rejection.
  if (c.clientCode == kSockTlsCertificate) {
    EXPECT_NE(client_.TlsFailure().find("certificate rejected"), std::string::npos);
  }
}

// UnverifiedEncryptsOnly meets the stranger certificate with checking off and still connects.
// ClientCertificateMissing connects on the client side, while the service refuses.
INSTANTIATE_TEST_SUITE_P(
    Cases, TlsHandshake,
    ::testing::Values(
        HandshakeCase{"Trusted", false, false, true, false, false, kSockOk, true},
        HandshakeCase{"OtherCa", true, false, true, false, false, kSockTlsCertificate, false},
        HandshakeCase{"WrongHostName", false, true, true, false, false, kSockTlsCertificate, false},
        HandshakeCase{"UnverifiedEncryptsOnly", true, false, false, false, false, kSockOk, true},
        HandshakeCase{"ClientCertificateMissing", false, false, true, true, false, kSockOk, false},
        HandshakeCase{"ClientCertificateShown", false, false, true, true, true, kSockOk, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TlsSocket, LinesAndLargeBuffersTravelBothWaysThenACloseIsSeen) {
  auto served = AcceptTls(Service(Certs().ServiceCertificate(), Certs().ServiceKey()));
  TlsContext::ClientOptions options;
  options.caFile = Certs().Ca();
  // "localhost" instead of the address: the service's certificate has to match that name too.
  ASSERT_TRUE(ConnectTls(Client(options), "localhost")) << client_.TlsFailure();
  ASSERT_TRUE(served.get());
  EXPECT_TRUE(client_.IsEncrypted());
  EXPECT_NE(served_.TlsDescription().find("TLSv1."), std::string::npos);

  // Nothing sent yet: nothing to read, though the handshake left records behind.
  EXPECT_FALSE(served_.CanRead(30));
  // A 3 MiB body whose bytes depend on both the position and the 4 KiB block, so a chunk out of
  // place does not compare equal.
  std::string big(3 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  // Sending runs on its own thread, because a 3 MiB write can fill the socket buffers and wait
  // until the service reads.
  auto sent = std::async(std::launch::async,
                         [&] { return client_.SendText("42", true) && client_.SendText(big); });
  EXPECT_TRUE(served_.CanRead(kWait));
  EXPECT_EQ(served_.RecvLine(kWait), "42");
  std::string got;
  std::string buffer(1 << 19, '\0');
  while (got.size() < big.size()) {
    const size_t n = served_.RecvBuffer(buffer.data(), buffer.size(), kWait);
    ASSERT_GT(n, 0u) << served_.LastError();
    got.append(buffer.data(), n);
  }
  EXPECT_TRUE(sent.get());
  EXPECT_TRUE(got == big);

  ASSERT_TRUE(served_.SendText("answer", true));
  EXPECT_EQ(client_.RecvLine(kWait), "answer");
  served_.Close();
  // After the service closes, the client's read returns an empty line with a connection-lost error
  // rather than blocking.
  EXPECT_TRUE(client_.CanRead(kWait));  // the close counts as readable
  EXPECT_EQ(client_.RecvLine(kWait), "");
  EXPECT_TRUE(IsConnectionLost(client_.LastError()));
}

TEST_F(TlsSocket, PlainAndTlsPeersFailCleanlyOnBothSides) {
  // A TLS client meets a peer that speaks the plain protocol.
  {
    auto plain = std::async(std::launch::async, [this] {
      TcpSocket peer = listener_.Accept(kWait);
      const std::string hello = peer.RecvLine(1000);  // the client's hello has no line end
      // The plain peer answers a line that is no TLS record. The client's handshake then fails
      // with kSockTlsFailed and the socket is closed.
      peer.SendText("5", true);
      peer.Close();
      return hello;
    });
    TlsContext::ClientOptions options;
    options.caFile = Certs().Ca();
    EXPECT_FALSE(ConnectTls(Client(options)));
    EXPECT_EQ(client_.LastError(), kSockTlsFailed);
    EXPECT_FALSE(client_.TlsFailure().empty());
    EXPECT_FALSE(client_.IsOpen());
    EXPECT_EQ(plain.get(), "");
  }
  // A plain client meets a TLS service.
  auto served = AcceptTls(Service(Certs().ServiceCertificate(), Certs().ServiceKey()));
  TcpSocket plain;
  // This plain client sends a length line and a trailer as the clear protocol would. The service's
  // handshake must refuse them.
  ASSERT_TRUE(plain.Connect("127.0.0.1", listener_.LocalPort(), kWait));
  ASSERT_TRUE(plain.SendText("12", true));
  ASSERT_TRUE(plain.SendText("success", true));
  EXPECT_FALSE(served.get());
  EXPECT_EQ(served_.LastError(), kSockTlsFailed);
  // The service's socket sends nothing in the clear after a failed handshake.
  EXPECT_FALSE(served_.SendText("secret", true));
  served_.Close();
  EXPECT_EQ(plain.RecvLine(kWait), "");
  EXPECT_TRUE(IsConnectionLost(plain.LastError()));
}

TEST_F(TlsSocket, TheWakeDescriptorEndsAHandshakeThatWaits) {
  // Nonblocking eventfd. Writing a count to it makes it readable, and that is what the client's
  // waits watch for.
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  TcpSocket silent;
  // The connection is accepted but no handshake is ever answered, so the client waits for the
  // service's reply until it is woken.
  std::thread accept([&] { silent = listener_.Accept(kWait); });
  TlsContext::ClientOptions options;
  options.caFile = Certs().Ca();
  client_.SetWakeFd(wake);
  auto connected = std::async(std::launch::async, [&] { return ConnectTls(Client(options)); });
  // The pause lets the client reach its wait inside the handshake before the wake is written.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const uint64_t one = 1;
  ASSERT_EQ(::write(wake, &one, sizeof one), ssize_t(sizeof one));
  // Two seconds is well under kWait, so it is the wake, not the timeout, that ends the connect.
  ASSERT_EQ(connected.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_FALSE(connected.get());
  EXPECT_EQ(client_.LastError(), kSockConnAborted);
  accept.join();
  ::close(wake);
}

TEST(TlsContextFiles, RefusesMissingFilesAndKeysOthersMayRead) {
  test::TempDir folder;
  // The certificates go into a subfolder, so the missing files named below lie beside them.
  test::TestCertificates certs(folder.Path() / "c");
  ASSERT_TRUE(certs.Ok());
  std::string error;
  // A missing key file is refused, and the error names the file.
  EXPECT_FALSE(
      TlsContext::ForService({certs.ServiceCertificate(), folder / "none.key", ""}, error));
  EXPECT_NE(error.find("none.key"), std::string::npos);
  // A key that does not belong to the certificate is refused, and the error names the key's file.
  EXPECT_FALSE(TlsContext::ForService({certs.ServiceCertificate(), certs.ClientKey(), ""}, error));
  EXPECT_NE(error.find("client.key"), std::string::npos);
  ::chmod(certs.ServiceKey().c_str(), 0644);
  EXPECT_FALSE(TlsContext::ForService({certs.ServiceCertificate(), certs.ServiceKey(), ""}, error));
  EXPECT_NE(error.find("chmod 600"), std::string::npos);
  TlsContext::ClientOptions options;
  // A CA file that does not exist makes the client context fail.
  options.caFile = (folder / "none.pem").string();
  EXPECT_FALSE(TlsContext::ForClient(options, error));
  options.caFile.clear();
  options.certificate = certs.ClientCertificate();
  EXPECT_FALSE(TlsContext::ForClient(options, error));  // a certificate without its key
}

}  // namespace
}  // namespace scr
