#pragma once
// Writing text into package texts: UTF-8 in, GB18030 out, with the standard
// character references that every reader of the protocol decodes.
#include <string>
#include <string_view>

namespace scr {

// Attribute values: & < > " become &amp; &lt; &gt; &quot;.
void AppendEscapedAttribute(std::string& out, std::string_view utf8);
// Element content: & < > become &amp; &lt; &gt;.
void AppendEscapedContent(std::string& out, std::string_view utf8);

}  // namespace scr
