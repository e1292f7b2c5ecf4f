#pragma once
// Response package texts laid out as the service writes them, for the reader tests.
#include <string>
#include <string_view>
#include <vector>

namespace scr::test {

struct Column {
  std::string name;  // as the NAME content is written
  int type;
  int size;
};

// A first package with a recordset, laid out as the service writes it; rows hold
// the raw element lines.
inline std::string Response(const std::vector<Column>& columns,
                            const std::vector<std::string>& rows, std::string_view verify = "5",
                            std::string_view code = "0") {
  std::string t = "<PACKAGE AFFECTEDCOUNT=\"0\">\r\n    <VERIFYCODE>\r\n    ";
  t += verify;
  t += "\r\n    </VERIFYCODE>\r\n    <RESULTCODE>\r\n      SUCCESS\r\n    </RESULTCODE>\r\n";
  t += "    <ERRORCODE>\r\n      ";
  t += code;
  t += "\r\n    </ERRORCODE>\r\n    <ERRORINFO>\r\n      \r\n    </ERRORINFO>\r\n";
  t += "    <AFFECTEDCOUNT>\r\n      0\r\n    </AFFECTEDCOUNT>\r\n";
  t +=
      "    <FILEINFO docid=\"\" filesize=\"0\" crccode=\"0\" extname=\"\" >\r\n    </FILEINFO>\r\n";
  t += "<filedata data=\"\">\r\n</filedata>\r\n";
  t += "    <recordset>\r\n    <RECORDCOUNT>\r\n    " + std::to_string(rows.size()) +
       "\r\n    </RECORDCOUNT>\r\n      <STRUCT>\r\n";
  for (const auto& c : columns) {
    t += "        <FIELD>\r\n          <NAME>\r\n          " + c.name + "\r\n          </NAME>\r\n";
    t += "          <TYPE>\r\n          " + std::to_string(c.type) + "\r\n          </TYPE>\r\n";
    t += "          <SIZE>\r\n          " + std::to_string(c.size) + "\r\n          </SIZE>\r\n";
    t += "          <ISNULL>\r\n          FALSE\r\n          </ISNULL>\r\n        </FIELD>\r\n";
  }
  t += "      </STRUCT>\r\n";
  for (const auto& r : rows) t += "      <RECORD>\r\n" + r + "      </RECORD>\r\n";
  t += "    </recordset>\r\n  </PACKAGE>";
  return t;
}

inline std::string Cell(std::string_view name, bool null, std::string_view value) {
  std::string t = "        <";
  t += name;
  t += null ? " ISNULL=\"TRUE\"  VALUE=\"" : " ISNULL=\"FALSE\" VALUE=\"";
  t += value;
  t += "\" ></";
  t += name;
  t += ">\r\n";
  return t;
}

}  // namespace scr::test
