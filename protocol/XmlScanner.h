#pragma once
// Tolerant pull scanner for the XML-like texts of the protocol and of the stored
// files. Packages and stored files are written without escaping, so the scanner
// never refuses input: it reports what it can recognise and treats the rest as text.
//
// Events, in document order:
//   Declaration  "<?xml ...?>"; its pseudo-attributes (version, encoding) in Attributes()
//   StartTag     "<name a="v" ...>"; Name(), Attributes() in document order
//   EmptyTag     "<name a="v" .../>"; the same
//   EndTag       "</name>"; Name()
//   Content      text between tags, trimmed; whitespace-only text is not reported
// Comments, CDATA (reported as Content, never decoded), DOCTYPE and other
// processing instructions are skipped or handled as noted.
//
// Tolerance rules:
//   - A "<" not followed by a name character, "/", "!" or "?" is text.
//   - An attribute value ends at the first matching quote that is followed by
//     blanks and then ">", "/>", the end of the text or another name="..." pair,
//     so a stray quote inside a value does not cut it short. Unquoted values run
//     to the next blank or ">". An attribute without "=" has an empty value.
//   - A "<" that does not begin a complete tag is text (a tag left open at the end
//     makes the rest of the text content).
//
// Views returned by Name(), Text() and the attributes point into the scanned text
// (when nothing had to be decoded) or into the scanner's own buffers; they stay
// valid until the next call of Next(). The scanned text must outlive the scanner.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace scr {

struct XmlAttribute {
  std::string_view name;
  std::string_view value;  // decoded when decoding is on
};

class XmlScanner {
 public:
  enum class Event { End, Declaration, StartTag, EmptyTag, EndTag, Content };

  // A tag keeps at most this many attributes (the first ones); the rest are skipped.
  static constexpr size_t kMaxAttributes = 1024;

  // decodeEntities: resolve &lt; &gt; &amp; &quot; &apos; &#n; &#xh; in content and
  // attribute values (unknown or malformed references stay as written). Stored
  // report files are read with decoding off.
  explicit XmlScanner(std::string_view text, bool decodeEntities = true);

  // Advances to the next event; Event::End once the text is used up.
  Event Next();

  Event Current() const { return event_; }
  // Tag name (Declaration: "xml"), as written.
  std::string_view Name() const { return name_; }
  // Content text, trimmed (decoded when decoding is on).
  std::string_view Text() const { return text_; }
  const std::vector<XmlAttribute>& Attributes() const { return attrs_; }

  // Attribute lookup by name, ignoring ASCII letter case; nullptr when missing.
  const XmlAttribute* FindAttribute(std::string_view name) const;
  // The same, comparing names exactly.
  const XmlAttribute* FindAttributeExact(std::string_view name) const;
  // Value of FindAttribute(name), "" when missing.
  std::string_view AttributeValue(std::string_view name) const;

  // Position of the scanner in the text (bytes consumed).
  size_t Offset() const { return pos_; }

  // ASCII case-insensitive comparison of two names.
  static bool SameName(std::string_view a, std::string_view b);
  // Appends s with the standard references resolved (see decodeEntities).
  static void DecodeEntities(std::string_view s, std::string& out);

 private:
  enum class TagResult { Text, Skipped, Event };
  TagResult ScanTag();
  size_t ParseAttributes(std::string_view body);  // offset of the closing ">" or npos
  void FinishAttributes();
  std::string_view Decoded(std::string_view raw, std::string& buffer);

  std::string_view src_;
  size_t pos_ = 0;
  bool decode_;
  Event event_ = Event::End;
  std::string_view name_;
  std::string_view text_;
  std::vector<XmlAttribute> attrs_;
  std::vector<std::string> attrBuffers_;  // decoded attribute values, reused
  std::string textBuffer_;                // decoded content, reused
  bool restIsText_ = false;
  // A tag found right after content is held back and reported by the next call.
  bool pending_ = false;
  Event pendingEvent_ = Event::End;
  std::string_view pendingName_;
  std::string_view pendingText_;
  std::vector<XmlAttribute> pendingAttrs_;
};

}  // namespace scr
