#pragma once
// Certificates for TLS tests, made with the openssl program in a folder of the test:
// a CA, a service certificate it signs for localhost and 127.0.0.1, a client
// certificate it signs, and a second CA with a service certificate of its own that
// no client of the tests trusts. Keys are readable by their owner only.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace scr::test {

class TestCertificates {
 public:
  // Makes everything under folder; Ok() tells whether it worked.
  explicit TestCertificates(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    ok_ = MakeCa("ca", "Test CA") && MakeCa("other-ca", "Other CA") &&
          MakeSigned("service", "ca", "localhost", "DNS:localhost,IP:127.0.0.1") &&
          MakeSigned("client", "ca", "test client", "DNS:client") &&
          MakeSigned("stranger", "other-ca", "localhost", "DNS:localhost,IP:127.0.0.1");
  }

  bool Ok() const { return ok_; }
  std::string Ca() const { return File("ca.pem"); }
  std::string OtherCa() const { return File("other-ca.pem"); }
  std::string ServiceCertificate() const { return File("service.pem"); }
  std::string ServiceKey() const { return File("service.key"); }
  std::string ClientCertificate() const { return File("client.pem"); }
  std::string ClientKey() const { return File("client.key"); }
  // A service certificate signed by the other CA.
  std::string StrangerCertificate() const { return File("stranger.pem"); }
  std::string StrangerKey() const { return File("stranger.key"); }

 private:
  std::string File(const std::string& name) const { return (folder_ / name).string(); }

  static bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }

  bool MakeCa(const std::string& name, const std::string& subject) const {
    return Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
               " -days 2 -keyout '" +
               File(name + ".key") + "' -out '" + File(name + ".pem") + "' -subj '/CN=" + subject +
               "' -addext basicConstraints=critical,CA:TRUE"
               " -addext keyUsage=critical,keyCertSign") &&
           ::chmod(File(name + ".key").c_str(), 0600) == 0;
  }

  bool MakeSigned(const std::string& name, const std::string& ca, const std::string& subject,
                  const std::string& altNames) const {
    std::ofstream(File(name + ".ext")) << "subjectAltName=" << altNames << "\n";
    return Run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout '" +
               File(name + ".key") + "' -out '" + File(name + ".csr") + "' -subj '/CN=" + subject +
               "'") &&
           Run("openssl x509 -req -days 2 -in '" + File(name + ".csr") + "' -CA '" +
               File(ca + ".pem") + "' -CAkey '" + File(ca + ".key") + "' -CAcreateserial -out '" +
               File(name + ".pem") + "' -extfile '" + File(name + ".ext") + "'") &&
           ::chmod(File(name + ".key").c_str(), 0600) == 0;
  }

  std::filesystem::path folder_;
  bool ok_ = false;
};

}  // namespace scr::test
