#pragma once
// One parsed request package; the request parser makes a fresh one per package.
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/FieldParamCollection.h"
#include "protocol/Operation.h"

namespace scr {

class TRequest {
 public:
  // INSERT when the package names no operation or one not in the table.
  Operation operation = kOpInsert;
  // The sqlstr text split at "@@".
  std::vector<std::string> statements;
  bool packageFlag = false;  // a package start tag was seen
  std::string fileName;
  uint32_t crcCode = 0;  // low 32 bits of the decimal crccode
  int64_t fileSize = 0;
  std::string recordData;  // first attribute of recorddata (hexadecimal text)
  std::string docId;
  std::string localId;  // LOCALID, only while the operation is SHAKEHAND
  std::string verifyCode;
  std::string versionText;
  int loadMode = 0;
  bool createFolders = false;
  TFieldParamCollection params;

  // SHAKEHAND: the transfer factor read from sqlstr (0 when it is no number) and
  // whether it read as a number, which completes the client's handshake.
  double transferFactor = 0;
  bool transferFactorRead = false;
};

}  // namespace scr
