#pragma once
// Writes the text of one request package: fixed lines, blanks for indentation,
// CR LF after every line including the last.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scr {

class TPackage {
 public:
  TPackage() = default;

  void SetVerifyCode(std::string code) { verifyCode_ = std::move(code); }
  const std::string& VerifyCode() const { return verifyCode_; }
  const std::string& PackageVersion() const { return packageVersion_; }

  // SELECT, SELECT_PACKAGE, INSERT, INSTANCE_LIST, SHAKEHAND: one text argument.
  std::string BuildSql(std::string_view operation, std::string_view text);
  // OPEN_INSTANCE: "instance @@ user @@ password @@ true".
  std::string BuildOpenInstance(std::string_view operation, std::string_view instance,
                                std::string_view user, std::string_view password);
  // DISCONNECT: no verify code; the text block, then the local id.
  std::string BuildDisconnect(std::string_view operation, std::string_view text,
                              std::string_view localId);
  // FILE_SEND_BEGIN and FILE_SEND_FINISH.
  std::string BuildFileSend(std::string_view operation, std::string_view fileName, bool createDir,
                            int loadMode, std::string_view docId, uint32_t crc, uint64_t size);
  // FILE_SEND_DATA: one upload block as hexadecimal text.
  std::string BuildFileData(std::string_view operation, std::string_view fileName,
                            std::string_view block, uint32_t crc, uint64_t size);
  // FILE_LOAD_BEGIN.
  std::string BuildFileLoad(std::string_view operation, std::string_view fileName, int verNo,
                            int loadMode, std::string_view docId);

  // "<" -> "&lt;", ">" -> "&gt;", and "&" -> "&amp;" so that the service's reference
  // decoding gives back exactly the text that was passed.
  static std::string EscapeSql(std::string_view text);
  // Two upper-case hexadecimal digits per byte; "EMPTY()" for no bytes.
  static std::string BytesToHex(std::string_view bytes);
  static std::string_view BoolText(bool flag) { return flag ? "true" : "false"; }
  // The general decimal form of a floating-point figure ("0" for zero).
  static std::string FloatText(double value);

 private:
  void Begin(std::string_view operation, bool withVerifyCode);
  void AddLine(std::string_view indent, std::string_view text);
  void AddTextBlock(std::string_view escaped);
  std::string Finish();

  std::vector<std::string> lines_;
  std::string packageVersion_ = "V10";
  std::string verifyCode_;
};

}  // namespace scr
