#pragma once
// Descriptions of the client's own result codes (those that are not the service's),
// for messages that would otherwise show a bare number.
#include <string>

namespace scr {

// Codes of Select, ExecSql, SelectPackage and the bridge.
std::string DescribeQueryCode(int code);
// Codes of SendFile and LoadFile; other codes as DescribeQueryCode.
std::string DescribeSendCode(int code);
std::string DescribeLoadCode(int code);

}  // namespace scr
