/*
 * Turns the client's negative result codes into short English phrases for messages.
 * DescribeSendCode and DescribeLoadCode check their own transfer codes first and hand every other
 * code to DescribeQueryCode. That function covers the query and bridge codes and spells any
 * unknown code as its number.
 */
#include "client/CodeDescription.h"

#include "client/DbProxySvBridge.h"
#include "client/XmlQuery.h"

namespace scr {

std::string DescribeQueryCode(int code) {
  switch (code) {
    case TXmlQuery::kFailed:
      return "no answer from the service in time, or the request could not be sent";
    case -2:
      return "the service refused the request";
    case TXmlQuery::kFillFailed:
      return "the connection was lost, or the result could not be read";
    case TdbProxySvBridge::kDecompressFailed:
      return "the answer could not be decompressed";
    case TdbProxySvBridge::kChecksumFailed:
      return "the answer arrived damaged (checksum)";
    case TXmlQuery::kCheckCodeMismatch:
      return "the answer belongs to another request (verify code); the exchange is out of step";
    case TXmlQuery::kNotConnected:
      return "not connected";
    // An unlisted code, e.g. -9, reads "error code -9".
    default:
      return "error code " + std::to_string(code);
  }
}

// A code listed here, such as -2, takes its upload meaning even where DescribeQueryCode would give
// it another.
std::string DescribeSendCode(int code) {
  switch (code) {
    case -1:
      return "the file does not exist";
    case -2:
      return "no answer to the upload";
    case -3:
      return "the file could not be read";
    case -5:
      return "no answer at the end of the upload";
    default:
      return DescribeQueryCode(code);
  }
}

std::string DescribeLoadCode(int code) {
  switch (code) {
    case -3:
      return "the file could not be written";
    case -5:
      return "the document could not be fetched (the bytes received do not add up)";
    default:
      return DescribeQueryCode(code);
  }
}

}  // namespace scr
