/*
 * Report file text is turned into a TReportDefine by scanning XML events. Each start tag is
 * dispatched by element name to one ReportFileFields list, which runs with a TagReader that copies
 * the attributes present into the matching object. Each end tag's name is remembered, so Read can
 * tell whether the text reached </report>. Entity decoding is off, so attribute values arrive raw.
 * A number that does not parse is thrown as BadNumber from inside the field list and caught in
 * Read, which stops there.
 */
#include "workbench/reports/ReportFileReader.h"

#include <cstdint>
#include <stdexcept>

#include "common/StringUtil.h"
#include "protocol/XmlScanner.h"
#include "workbench/reports/ReportFileFields.h"
#include "workbench/reports/ReportText.h"

namespace scr {
namespace {

// A number attribute that does not convert ends the read.
struct BadNumber : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The attributes of one start tag, read into fields by name. Missing attributes
// leave a field as it is.
class TagReader {
 public:
  explicit TagReader(const XmlScanner& scanner) : scanner_(scanner) {}

  void Text(std::string_view name, std::string& field) {
    if (const XmlAttribute* a = scanner_.FindAttributeExact(name)) field = a->value;
  }
  void Extra(std::string_view name, std::string& field) { Text(name, field); }
  void Escaped(std::string_view name, std::string& field) {
    if (const XmlAttribute* a = scanner_.FindAttributeExact(name)) field = UnescapeText(a->value);
  }
  void Int(std::string_view name, int32_t& field) { Number(name, field, ParseFileInteger); }
  void Float(std::string_view name, double& field) { Number(name, field, ParseFileFloat); }
  void Bool(std::string_view name, bool& field) {
    if (const XmlAttribute* a = scanner_.FindAttributeExact(name)) field = a->value == "true";
  }

 private:
  template <class T, class Parse>
  void Number(std::string_view name, T& field, Parse parse) {
    const XmlAttribute* a = scanner_.FindAttributeExact(name);
    if (!a) return;
    const auto value = parse(a->value);
    // The message is name="text"; for example width="abc" becomes the error: not a number:
    // width="abc".
    if (!value) throw BadNumber(std::string(name) + "=\"" + std::string(a->value) + "\"");
    field = *value;
  }

  const XmlScanner& scanner_;
};

// Binds a TagReader to the scanner's current tag and runs one field-list instantiation over the
// object.
template <class T, class Fields>
void Fill(const XmlScanner& scanner, T& object, Fields fields) {
  TagReader reader(scanner);
  fields(reader, object);
}

void ReadStartTag(const XmlScanner& s, TReportDefine& r) {
  using namespace reportfile;
  const std::string_view name = s.Name();
  if (name == "report") {
    Fill(s, r, ReportFields<TagReader, TReportDefine>);
  } else if (name == "cond_node") {
    Fill(s, r.AddCondition(), ConditionFields<TagReader, TReportDetail>);
  } else if (name == "sum_node") {
    Fill(s, r.AddSum(), SumFields<TagReader, TReportSumInfo>);
  } else if (name == "disp_node") {
    Fill(s, r.fieldSets.Add(), FieldSetFields<TagReader, TReportFieldSet>);
  } else if (name == "reportrelation") {
    Fill(s, r.relations.Add(), RelationFields<TagReader, TReportRelation>);
  } else if (name == "linedef") {
    // Count() - 1 indexes the relation read last. Before any relation exists it is -1, and the
    // mapping is dropped when At yields null.
    if (TReportRelation* relation = r.relations.At(r.relations.Count() - 1))
      Fill(s, relation->fields.Add(), MappingFields<TagReader, TReportRelaField>);
  } else if (name == "dodef") {
    // Appends a default pair, and the dodef's attributes then fill it.
    Fill(s, r.extractions.emplace_back(), ExtractionFields<TagReader, TValuePair>);
  }
}

}  // namespace

ReportReadStatus ReportFileReader::Read(std::string_view text, TReportDefine& report,
                                        std::string* error) {
  XmlScanner scanner(text, /*decodeEntities=*/false);
  std::string lastEndTag;
  try {
    // Events other than start and end tags are passed over.
    for (auto event = scanner.Next(); event != XmlScanner::Event::End; event = scanner.Next()) {
      if (event == XmlScanner::Event::StartTag)
        ReadStartTag(scanner, report);
      else if (event == XmlScanner::Event::EndTag)
        lastEndTag = scanner.Name();
    }
  } catch (const BadNumber& bad) {
    if (error) *error = std::string("not a number: ") + bad.what();
    return ReportReadStatus::kBadNumber;
  }
  // For a file cut off after </cond_set>, lastEndTag is "cond_set", so the result is kUnfinished.
  // Everything read so far stays in report.
  if (!IEquals(lastEndTag, "report")) {
    if (error) *error = "no closing </report> tag";
    return ReportReadStatus::kUnfinished;
  }
  return ReportReadStatus::kRead;
}

}  // namespace scr
