#include "protocol/XmlScanner.h"

#include <algorithm>
#include <cstring>

namespace scr {
namespace {

bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

bool IsNameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

// Characters that end an attribute or tag name.
bool EndsName(char c) {
  return IsBlank(c) || c == '=' || c == '>' || c == '/' || c == '"' || c == '\'' || c == '<';
}

constexpr size_t kNotATag = std::string_view::npos - 1;

std::string_view Trim(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

void AppendUtf8(unsigned long cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Resolves one reference body (between "&" and ";"); false when it is not one.
bool ResolveReference(std::string_view ref, std::string& out) {
  if (ref == "lt") {
    out.push_back('<');
  } else if (ref == "gt") {
    out.push_back('>');
  } else if (ref == "amp") {
    out.push_back('&');
  } else if (ref == "quot") {
    out.push_back('"');
  } else if (ref == "apos") {
    out.push_back('\'');
  } else if (ref.size() >= 2 && ref[0] == '#') {
    unsigned long cp = 0;
    const bool hex = ref[1] == 'x' || ref[1] == 'X';
    const size_t start = hex ? 2 : 1;
    if (start >= ref.size()) return false;
    for (size_t i = start; i < ref.size(); ++i) {
      const char c = ref[i];
      unsigned d;
      if (c >= '0' && c <= '9') {
        d = static_cast<unsigned>(c - '0');
      } else if (hex && Lower(c) >= 'a' && Lower(c) <= 'f') {
        d = static_cast<unsigned>(Lower(c) - 'a' + 10);
      } else {
        return false;
      }
      cp = cp * (hex ? 16 : 10) + d;
      if (cp > 0x10FFFF) return false;
    }
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    AppendUtf8(cp, out);
  } else {
    return false;
  }
  return true;
}

}  // namespace

XmlScanner::XmlScanner(std::string_view text, bool decodeEntities)
    : src_(text), decode_(decodeEntities) {}

bool XmlScanner::SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

void XmlScanner::DecodeEntities(std::string_view s, std::string& out) {
  size_t i = 0;
  while (i < s.size()) {
    const size_t amp = s.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(s.substr(i));
      return;
    }
    out.append(s.substr(i, amp - i));
    // A reference is short and holds no blank, "&" or "<".
    size_t semi = amp + 1;
    const size_t limit = std::min(s.size(), amp + 12);
    while (semi < limit && s[semi] != ';' && s[semi] != '&' && !IsBlank(s[semi])) ++semi;
    if (semi < limit && s[semi] == ';' &&
        ResolveReference(s.substr(amp + 1, semi - amp - 1), out)) {
      i = semi + 1;
    } else {
      out.push_back('&');
      i = amp + 1;
    }
  }
}

std::string_view XmlScanner::Decoded(std::string_view raw, std::string& buffer) {
  if (!decode_ || raw.find('&') == std::string_view::npos) return raw;
  buffer.clear();
  DecodeEntities(raw, buffer);
  return buffer;
}

const XmlAttribute* XmlScanner::FindAttribute(std::string_view name) const {
  for (const auto& a : attrs_) {
    if (SameName(a.name, name)) return &a;
  }
  return nullptr;
}

const XmlAttribute* XmlScanner::FindAttributeExact(std::string_view name) const {
  for (const auto& a : attrs_) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

std::string_view XmlScanner::AttributeValue(std::string_view name) const {
  const XmlAttribute* a = FindAttribute(name);
  return a ? a->value : std::string_view{};
}

XmlScanner::Event XmlScanner::Next() {
  if (pending_) {
    // The tag that ended the content reported last time.
    pending_ = false;
    name_ = pendingName_;
    text_ = pendingText_;
    attrs_.swap(pendingAttrs_);
    return event_ = pendingEvent_;
  }
  attrs_.clear();
  name_ = {};
  text_ = {};
  size_t contentStart = pos_;
  while (pos_ < src_.size()) {
    const void* hit =
        restIsText_ ? nullptr : std::memchr(src_.data() + pos_, '<', src_.size() - pos_);
    if (!hit) {
      pos_ = src_.size();
      break;
    }
    const size_t lt = static_cast<size_t>(static_cast<const char*>(hit) - src_.data());
    pos_ = lt;
    const TagResult r = ScanTag();
    if (r == TagResult::Text) {
      pos_ = lt + 1;
      continue;
    }
    const std::string_view raw = Trim(src_.substr(contentStart, lt - contentStart));
    if (!raw.empty()) {
      if (r == TagResult::Event) {
        pending_ = true;
        pendingEvent_ = event_;
        pendingName_ = name_;
        pendingText_ = text_;
        pendingAttrs_.swap(attrs_);
        attrs_.clear();
        name_ = {};
      }
      text_ = Decoded(raw, textBuffer_);
      return event_ = Event::Content;
    }
    if (r == TagResult::Event) return event_;
    contentStart = pos_;  // a comment or an instruction was skipped
  }
  const std::string_view raw = Trim(src_.substr(contentStart, src_.size() - contentStart));
  if (!raw.empty()) {
    text_ = Decoded(raw, textBuffer_);
    return event_ = Event::Content;
  }
  return event_ = Event::End;
}

// At "<": scans one tag, comment, CDATA section or instruction.
XmlScanner::TagResult XmlScanner::ScanTag() {
  const size_t lt = pos_;
  if (lt + 1 >= src_.size()) return TagResult::Text;
  const char first = src_[lt + 1];

  if (first == '!') {
    if (src_.compare(lt, 4, "<!--") == 0) {
      const size_t e = src_.find("-->", lt + 4);
      pos_ = e == std::string_view::npos ? src_.size() : e + 3;
      return TagResult::Skipped;
    }
    if (src_.compare(lt, 9, "<![CDATA[") == 0) {
      const size_t e = src_.find("]]>", lt + 9);
      const size_t stop = e == std::string_view::npos ? src_.size() : e;
      pos_ = e == std::string_view::npos ? src_.size() : e + 3;
      text_ = Trim(src_.substr(lt + 9, stop - lt - 9));
      if (text_.empty()) return TagResult::Skipped;
      event_ = Event::Content;
      return TagResult::Event;
    }
    const size_t e = src_.find('>', lt + 2);
    pos_ = e == std::string_view::npos ? src_.size() : e + 1;
    return TagResult::Skipped;
  }

  if (first == '?') {
    const size_t e = src_.find("?>", lt + 2);
    if (e == std::string_view::npos) {
      restIsText_ = true;
      return TagResult::Text;
    }
    pos_ = e + 2;
    std::string_view body = src_.substr(lt + 2, e - lt - 2);
    size_t n = 0;
    while (n < body.size() && !EndsName(body[n])) ++n;
    if (!SameName(body.substr(0, n), "xml")) return TagResult::Skipped;
    name_ = body.substr(0, n);
    ParseAttributes(body.substr(n));  // no ">" inside: the end is the "?>" found above
    FinishAttributes();
    event_ = Event::Declaration;
    return TagResult::Event;
  }

  if (first == '/') {
    const size_t e = src_.find('>', lt + 2);
    if (e == std::string_view::npos) {
      restIsText_ = true;
      return TagResult::Text;
    }
    pos_ = e + 1;
    name_ = Trim(src_.substr(lt + 2, e - lt - 2));
    event_ = Event::EndTag;
    return TagResult::Event;
  }

  if (!IsNameStart(first)) return TagResult::Text;

  size_t p = lt + 1;
  while (p < src_.size() && !EndsName(src_[p])) ++p;
  name_ = src_.substr(lt + 1, p - lt - 1);
  // The attributes run to the closing ">" outside quotes.
  const size_t bodyStart = p;
  const size_t close = ParseAttributes(src_.substr(bodyStart));
  if (close == std::string_view::npos || close == kNotATag) {
    // Not a tag after all: the "<" is text. A tag left open at the end of the
    // text makes the rest text, so that it is not rescanned from every "<".
    attrs_.clear();
    name_ = {};
    if (close == std::string_view::npos) restIsText_ = true;
    return TagResult::Text;
  }
  const size_t gt = bodyStart + close;
  const bool empty = gt > bodyStart && src_[gt - 1] == '/';
  pos_ = gt + 1;
  FinishAttributes();
  event_ = empty ? Event::EmptyTag : Event::StartTag;
  return TagResult::Event;
}

// Parses name="value" pairs from body up to its first ">" outside quotes and
// returns the offset of that ">" within body, or npos when there is none.
size_t XmlScanner::ParseAttributes(std::string_view body) {
  size_t p = 0;
  const size_t n = body.size();

  // A quote at q closes a value when what follows is blanks and then ">", "/>",
  // "?" (declaration), the end of the text, or another name followed by "=".
  auto closesValue = [&](size_t q) {
    size_t k = q + 1;
    while (k < n && IsBlank(body[k])) ++k;
    if (k >= n) return true;
    const char c = body[k];
    if (c == '>' || c == '/' || c == '?') return true;
    if (k == q + 1) return false;  // a name must be separated by a blank
    size_t m = k;
    while (m < n && !EndsName(body[m])) ++m;
    if (m == k) return false;
    while (m < n && IsBlank(body[m])) ++m;
    return m < n && body[m] == '=';
  };

  // Attributes past the bound are scanned over and dropped: each costs far more
  // memory than its text, and no tag of ours has more than a handful.
  auto keep = [&](std::string_view name, std::string_view value) {
    if (attrs_.size() < kMaxAttributes) attrs_.push_back({name, value});
  };

  for (;;) {
    while (p < n && IsBlank(body[p])) ++p;
    if (p >= n) return std::string_view::npos;
    const char c = body[p];
    if (c == '>') return p;
    if (c == '<') return kNotATag;
    if (c == '/' || c == '?' || c == '=' || c == '"' || c == '\'') {
      ++p;  // stray character between attributes
      continue;
    }
    const size_t nameStart = p;
    while (p < n && !EndsName(body[p])) ++p;
    const std::string_view name = body.substr(nameStart, p - nameStart);
    size_t k = p;
    while (k < n && IsBlank(body[k])) ++k;
    if (k >= n || body[k] != '=') {
      keep(name, {});
      continue;
    }
    k++;
    while (k < n && IsBlank(body[k])) ++k;
    if (k >= n) {
      keep(name, {});
      p = k;
      continue;
    }
    const char q = body[k];
    if (q == '"' || q == '\'') {
      const size_t vstart = k + 1;
      const size_t first = body.find(q, vstart);
      if (first == std::string_view::npos) return std::string_view::npos;
      // A stray quote inside a value: look for a better closing quote on the same
      // line, within a short window so that the scan stays linear.
      const size_t window = std::min(n, first + 1024);
      size_t close = std::string_view::npos;
      for (size_t at = first; at != std::string_view::npos;) {
        if (closesValue(at)) {
          close = at;
          break;
        }
        const size_t next = body.substr(0, window).find(q, at + 1);
        if (next == std::string_view::npos ||
            body.substr(at + 1, next - at - 1).find('\n') != std::string_view::npos) {
          break;
        }
        at = next;
      }
      if (close == std::string_view::npos) close = first;
      keep(name, body.substr(vstart, close - vstart));
      p = close + 1;
    } else {
      const size_t vstart = k;
      while (k < n && !IsBlank(body[k]) && body[k] != '>') ++k;
      size_t vend = k;
      // "a=b/>": the slash belongs to the tag's end.
      if (k < n && body[k] == '>' && vend > vstart && body[vend - 1] == '/') --vend;
      keep(name, body.substr(vstart, vend - vstart));
      p = vend;
    }
  }
}

void XmlScanner::FinishAttributes() {
  if (!decode_) return;
  if (attrBuffers_.size() < attrs_.size()) attrBuffers_.resize(attrs_.size());
  for (size_t i = 0; i < attrs_.size(); ++i) {
    attrs_[i].value = Decoded(attrs_[i].value, attrBuffers_[i]);
  }
}

}  // namespace scr
