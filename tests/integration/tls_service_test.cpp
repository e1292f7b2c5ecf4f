// The service's TLS port with client certificates required, beside its plain port:
// who is let in, and that every refusal ends cleanly on both sides, with the
// service's log saying why and the next client served as usual.
#include <gtest/gtest.h>

#include "tests/integration/service_Support.h"

namespace scr::test {
namespace {

struct Attempt {
  const char* name;
  bool tlsPort;  // else the plain port
  int trust;     // 0: no TLS at all, 1: the service's CA, 2: the other CA
  bool showCertificate;
  int connectCode;  // of the client's connect
  const char* logLine;
};

class TlsService : public ::testing::TestWithParam<Attempt> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.UseTls(true));
    service_.SetParam("TransPort", std::to_string(service_.PlainPort()));
    ASSERT_EQ(service_.RunInForeground(), "READY");
  }

  std::shared_ptr<TlsContext> ClientContext(int trust, bool showCertificate) const {
    if (trust == 0) return nullptr;
    const TestCertificates& certs = *service_.Certificates();
    TlsContext::ClientOptions options;
    options.caFile = trust == 1 ? certs.Ca() : certs.OtherCa();
    if (showCertificate) {
      options.certificate = certs.ClientCertificate();
      options.key = certs.ClientKey();
    }
    std::string error;
    return TlsContext::ForClient(options, error);
  }

  StagedService service_;
};

TEST_P(TlsService, RefusalsEndCleanlyAndTheNextClientIsServed) {
  const Attempt& a = GetParam();
  {
    ServiceClient client;
    client.Bridge().SetTls(ClientContext(a.trust, a.showCertificate));
    const bool connected = client.Connect(a.tlsPort ? service_.Port() : service_.PlainPort());
    EXPECT_EQ(client.Bridge().Socket().LastError(), a.connectCode)
        << client.Bridge().Socket().TlsFailure();
    // A refused client learns it at its first request at the latest.
    if (connected) {
      EXPECT_FALSE(client.ShakeHand().has_value());
    }
  }
  EXPECT_TRUE(service_.LogReaches(a.logLine)) << service_.LogText();

  ServiceClient good;
  ASSERT_TRUE(good.Connect(service_));
  EXPECT_TRUE(good.Bridge().IsEncrypted());
  EXPECT_TRUE(good.ShakeHand().has_value());
  EXPECT_TRUE(service_.LogReaches("加密连接: 127.0.0.1 TLSv1."));
}

INSTANTIATE_TEST_SUITE_P(
    Attempts, TlsService,
    ::testing::Values(Attempt{"OtherCa", true, 2, true, kSockTlsCertificate, "加密握手失败"},
                      Attempt{"NoClientCertificate", true, 1, false, kSockOk, "加密握手失败"},
                      Attempt{"PlainClientOnTlsPort", true, 0, false, kSockOk, "加密握手失败"},
                      Attempt{"TlsClientOnPlainPort", false, 1, true, kSockTlsFailed,
                              "非加密端口收到TLS握手"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scr::test
