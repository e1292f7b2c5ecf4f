#pragma once
// UTF-8 is the text of the programs; GB18030 (a superset of GBK) is the text of
// packages on the wire and of the stored files. Conversion happens only at those edges.
#include <string>
#include <string_view>

namespace scr {

// Both conversions are lossless for valid input; an invalid byte sequence is
// carried over as U+FFFD (to UTF-8) or "?" (to GB18030) rather than dropped.
std::string Utf8ToGb18030(std::string_view utf8);
std::string Gb18030ToUtf8(std::string_view gb);

// Lossless forms for stored files that must be written back byte for byte: a
// byte that does not decode becomes the code unit U+DC80..U+DCFF (0x80..0xFF),
// carried as its three-byte UTF-8 form, and the way back turns exactly these
// into the original byte again. Valid UTF-8 never holds such code units, so
// nothing else is changed; display code shows them as U+FFFD.
std::string Gb18030ToUtf8Lossless(std::string_view gb);
std::string Utf8ToGb18030Lossless(std::string_view utf8);

// True when the text is plain ASCII, so both conversions are the identity.
bool IsAscii(std::string_view text);

}  // namespace scr
