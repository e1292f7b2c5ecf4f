/*
 * Loads and saves the service's parameter record, a single INI section, with the file saved in
 * mode 0600. Load first resets the record with Preset and writes a complete section when the file
 * has none. It then reads every key through KeyReader, which writes back the default of any
 * missing key, and saves the file only if something was written. ServerIP, LoginPassword and
 * DataBasePassword are deciphered after reading, and Save writes the database password enciphered.
 * WriteServiceSettings writes the connection-limit, compression, TLS and metrics keys; given a
 * loaded record, it writes only those that changed.
 */
#include "serverconf/RegRecord.h"

#include <optional>

#include "common/LBCipher.h"
#include "common/StringUtil.h"
#include "platform/IniFile.h"
#include "serverconf/ServerFolders.h"

namespace scr {

namespace {

// Owner read and write only, since the file holds login and database passwords.
constexpr mode_t kSecretMode = 0600;

// Preset values of a load; TimeOut, Buffer_Size and DataBaseConnectionName keep
// what the record held.
void Preset(TRegRecord& r) {
  r.GSFlag.clear();
  r.GSName.clear();
  r.ServerIP.clear();
  r.LoginID.clear();
  r.LoginPassword.clear();
  r.RunWithWindows = true;
  r.StartMin = true;
  r.StartTransService = true;
  r.RemoteService = false;
  r.DataBaseName.clear();
  r.DataBaseIP.clear();
  r.DataBaseLoginID.clear();
  r.DataBasePassword.clear();
  r.ODBCDSN.clear();
  r.TransPort = "6081";
  r.TransMaxLink = 5;
  r.TransMaxWaitTime = 300;
  r.TransMaxHoldTime = 5;
  r.AgentPort = "6082";
  r.MinMem = 0;
  r.MaxConnections = 200;
  r.CompressLevel = {};
  r.FirstPackageTimeout = 10;
  r.MaxConnectionsPerAddress = 0;
  r.TransBindAddress.clear();
  r.TlsPort = "0";
  r.TlsCertificate.clear();
  r.TlsKey.clear();
  r.TlsClientCA.clear();
  r.MetricsPort = "0";
  r.MetricsBindAddress = "127.0.0.1";
}

std::string Encipher(const std::string& plain) {
  // An empty value stays empty, so a blank password is stored as "" rather than as cipher text.
  if (plain.empty()) return {};
  return TLBCipher().EncipherText(plain);
}

// An undecipherable value (plain text written by hand, wrong length) gives "".
std::string Decipher(const std::string& stored) {
  if (stored.empty()) return {};
  // Every exception from the cipher is swallowed, so callers cannot tell an undecipherable value
  // from an empty one.
  try {
    return TLBCipher().DecipherText(stored);
  } catch (...) {
    return {};
  }
}

void WriteRecord(IniFile& ini, const TRegRecord& r) {
  const char* s = TRegRecord::kSection;
  ini.WriteString(s, "GSFLAG", r.GSFlag);
  ini.WriteString(s, "GSName", r.GSName);
  ini.WriteString(s, "ServerIP", r.ServerIP);
  ini.WriteString(s, "LoginID", r.LoginID);
  ini.WriteString(s, "LoginPassword", r.LoginPassword);
  ini.WriteString(s, "TransPort", r.TransPort);
  ini.WriteInteger(s, "TransMaxLink", r.TransMaxLink);
  ini.WriteInteger(s, "TransMaxWaitTime", r.TransMaxWaitTime);
  ini.WriteInteger(s, "TransMaxHoldTime", r.TransMaxHoldTime);
  ini.WriteBool(s, "RunWithWindows", r.RunWithWindows);
  ini.WriteBool(s, "StartMin", r.StartMin);
  ini.WriteBool(s, "StartTransService", r.StartTransService);
  ini.WriteBool(s, "RemoteService", r.RemoteService);
  ini.WriteString(s, "ODBCDSN", r.ODBCDSN);
  ini.WriteString(s, "DataBaseName", r.DataBaseName);
  ini.WriteString(s, "DataBaseIP", r.DataBaseIP);
  ini.WriteString(s, "DataBaseLoginID", r.DataBaseLoginID);
  // Only the database password is enciphered on write; the other fields are written as held.
  ini.WriteString(s, "DataBasePassword", Encipher(r.DataBasePassword));
  ini.WriteString(s, "AgentPort", r.AgentPort);
  ini.WriteInteger(s, "Buffer_Size", r.Buffer_Size);
  ini.WriteInteger(s, "MinMem", r.MinMem);
  ini.WriteString(s, "DataBaseConnectionName", r.DataBaseConnectionName);
}

// The service's own settings; with loaded, only those that differ from it.
void WriteServiceSettings(IniFile& ini, const TRegRecord& r, const TRegRecord* loaded) {
  const char* s = TRegRecord::kSection;
  // member is a pointer to member, so one lambda compares fields of any type, and with no loaded
  // record every key is written. For example, MaxConnections 200 in both records leaves that key
  // in the file as it stands.
  auto changed = [loaded](auto member, const TRegRecord& record) {
    return loaded == nullptr || record.*member != loaded->*member;
  };
  if (changed(&TRegRecord::MaxConnections, r))
    ini.WriteInteger(s, "MaxConnections", r.MaxConnections);
  if (changed(&TRegRecord::CompressLevel, r))
    ini.WriteString(s, "CompressLevel", r.CompressLevel.Text());
  if (changed(&TRegRecord::FirstPackageTimeout, r))
    ini.WriteInteger(s, "FirstPackageTimeout", r.FirstPackageTimeout);
  if (changed(&TRegRecord::MaxConnectionsPerAddress, r))
    ini.WriteInteger(s, "MaxConnectionsPerAddress", r.MaxConnectionsPerAddress);
  if (changed(&TRegRecord::TransBindAddress, r))
    ini.WriteString(s, "TransBindAddress", r.TransBindAddress);
  if (changed(&TRegRecord::TlsPort, r)) ini.WriteString(s, "TlsPort", r.TlsPort);
  if (changed(&TRegRecord::TlsCertificate, r))
    ini.WriteString(s, "TlsCertificate", r.TlsCertificate);
  if (changed(&TRegRecord::TlsKey, r)) ini.WriteString(s, "TlsKey", r.TlsKey);
  if (changed(&TRegRecord::TlsClientCA, r)) ini.WriteString(s, "TlsClientCA", r.TlsClientCA);
  if (changed(&TRegRecord::MetricsPort, r)) ini.WriteString(s, "MetricsPort", r.MetricsPort);
  if (changed(&TRegRecord::MetricsBindAddress, r))
    ini.WriteString(s, "MetricsBindAddress", r.MetricsBindAddress);
}

// Reads one key, or writes its default back when the key is missing.
class KeyReader {
 public:
  explicit KeyReader(IniFile& ini) : ini_(ini) {}
  bool Changed() const { return changed_; }

  void String(const char* key, std::string& field, const char* def) {
    if (Exists(key)) {
      field = ini_.ReadString(TRegRecord::kSection, key);
    } else {
      field = def;
      ini_.WriteString(TRegRecord::kSection, key, field);
      changed_ = true;
    }
  }
  // Text that is not a decimal integer reads as invalid.
  void Integer(const char* key, int& field, int def, int invalid = 0) {
    if (Exists(key)) {
      // Surrounding blanks are trimmed first, so " 42 " reads as 42, while "4k" reads as invalid.
      const auto value = ParseInt32(Trim(ini_.ReadString(TRegRecord::kSection, key)));
      field = value ? *value : invalid;
    } else {
      field = def;
      ini_.WriteInteger(TRegRecord::kSection, key, field);
      changed_ = true;
    }
  }
  // 0 is false; any other integer, and any text that is no integer, is true.
  void Boolean(const char* key, bool& field, bool def) {
    if (Exists(key)) {
      const auto value = ParseInt32(Trim(ini_.ReadString(TRegRecord::kSection, key)));
      // For example, "yes" reads true, " 0 " false and "-1" true.
      field = !value || *value != 0;
    } else {
      field = def;
      ini_.WriteBool(TRegRecord::kSection, key, field);
      changed_ = true;
    }
  }

 private:
  bool Exists(const char* key) const { return ini_.ValueExists(TRegRecord::kSection, key); }

  IniFile& ini_;
  bool changed_ = false;
};

}  // namespace

std::filesystem::path TRegRecord::ParamFile(const std::string& servicePath) {
  return ServerFolders::FromServicePath(servicePath).paramFile;
}

bool TRegRecord::Load(const std::filesystem::path& paramFile) {
  Preset(*this);
  IniFile ini(paramFile);
  bool changed = false;
  if (!ini.SectionExists(kSection)) {
    // A new file receives the preset values first (Buffer_Size and MinMem 0).
    WriteRecord(ini, *this);
    WriteServiceSettings(ini, *this, nullptr);
    changed = true;
  }
  KeyReader k(ini);
  k.String("GSFLAG", GSFlag, "");
  k.String("GSName", GSName, "");
  k.String("ServerIP", ServerIP, "");
  k.String("LoginID", LoginID, "");
  k.String("LoginPassword", LoginPassword, "");
  k.String("TransPort", TransPort, "6081");
  // Buffer_Size is the one key whose invalid text falls back to 8192 rather than 0.
  k.Integer("Buffer_Size", Buffer_Size, 8192, 8192);
  k.Integer("TransMaxLink", TransMaxLink, 5);
  k.Integer("TransMaxWaitTime", TransMaxWaitTime, 300);
  k.Integer("TransMaxHoldTime", TransMaxHoldTime, 5);
  k.Boolean("RunWithWindows", RunWithWindows, true);
  k.Boolean("StartMin", StartMin, true);
  k.Boolean("StartTransService", StartTransService, true);
  k.Boolean("RemoteService", RemoteService, false);
  k.String("ODBCDSN", ODBCDSN, "");
  k.String("DataBaseName", DataBaseName, "");
  k.String("DataBaseIP", DataBaseIP, "");
  k.String("DataBaseLoginID", DataBaseLoginID, "");
  k.String("DataBasePassword", DataBasePassword, "");
  k.String("AgentPort", AgentPort, "6082");
  // WriteRecord never writes TimeOut, so a new file always gets it here through the missing-key
  // path, as 60, which also marks the file changed.
  k.Integer("TimeOut", TimeOut, 60);
  // When the section was just written, MinMem is already present as 0 and reads as 0. The default
  // 60 applies only to an existing section lacking the key.
  k.Integer("MinMem", MinMem, 60);
  k.Integer("MaxConnections", MaxConnections, 200);
  std::string level;
  k.String("CompressLevel", level, "auto");
  // A missing key gets "auto" written back; text that Parse rejects gives a default-constructed
  // level.
  CompressLevel = CompressLevel::Parse(level).value_or(::scr::CompressLevel());
  k.Integer("FirstPackageTimeout", FirstPackageTimeout, 10);
  k.Integer("MaxConnectionsPerAddress", MaxConnectionsPerAddress, 0);
  k.String("TransBindAddress", TransBindAddress, "");
  k.String("TlsPort", TlsPort, "0");
  k.String("TlsCertificate", TlsCertificate, "");
  k.String("TlsKey", TlsKey, "");
  k.String("TlsClientCA", TlsClientCA, "");
  k.String("MetricsPort", MetricsPort, "0");
  k.String("MetricsBindAddress", MetricsBindAddress, "127.0.0.1");
  // Read without a default, so a missing key neither writes anything nor marks the file changed.
  DataBaseConnectionName = ini.ReadString(kSection, "DataBaseConnectionName");

  // Deciphering comes after all reads, so the defaults KeyReader writes back are the stored forms.
  // An empty or undecipherable value becomes "".
  ServerIP = Decipher(ServerIP);
  LoginPassword = Decipher(LoginPassword);
  DataBasePassword = Decipher(DataBasePassword);

  // A file that already held every key is not rewritten.
  if (changed || k.Changed()) return ini.Save(kSecretMode);
  return true;
}

bool TRegRecord::Save(const std::filesystem::path& paramFile, const TRegRecord* loaded) const {
  // The IniFile starts from the file's contents, as Load's SectionExists check relies on, so keys
  // this record does not write keep their text.
  IniFile ini(paramFile);
  WriteRecord(ini, *this);
  WriteServiceSettings(ini, *this, loaded);
  return ini.Save(kSecretMode);
}

// Covers the same keys WriteServiceSettings writes, so true means a Save against o would write at
// least one of them.
bool TRegRecord::ServiceSettingsDiffer(const TRegRecord& o) const {
  return MaxConnections != o.MaxConnections || !(CompressLevel == o.CompressLevel) ||
         FirstPackageTimeout != o.FirstPackageTimeout ||
         MaxConnectionsPerAddress != o.MaxConnectionsPerAddress ||
         TransBindAddress != o.TransBindAddress || TlsPort != o.TlsPort ||
         TlsCertificate != o.TlsCertificate || TlsKey != o.TlsKey || TlsClientCA != o.TlsClientCA ||
         MetricsPort != o.MetricsPort || MetricsBindAddress != o.MetricsBindAddress;
}

}  // namespace scr
