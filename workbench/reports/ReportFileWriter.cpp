/*
 * A report file's text is built in memory by walking the ReportFileFields lists with an Attributes
 * visitor. Each element is wrapped in fixed opening and closing strings that carry its
 * indentation, blanks and CR LF endings. Write emits the parts in one fixed order and returns a
 * single string, leaving encoding to the caller.
 */
#include "workbench/reports/ReportFileWriter.h"

#include <cstdint>
#include <string_view>

#include "workbench/reports/ReportDefine.h"
#include "workbench/reports/ReportFileFields.h"
#include "workbench/reports/ReportText.h"

namespace scr {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// Appends name="value" pairs separated by one blank.
class Attributes {
 public:
  explicit Attributes(std::string& out) : out_(out) {}
  void Text(std::string_view name, std::string_view value) {
    // first_ puts a blank only between pairs. The blanks after the element name come from the open
    // text, so "<report  " leaves two before reportid.
    if (!first_) out_ += ' ';
    first_ = false;
    out_ += name;
    out_ += "=\"";
    out_ += value;
    out_ += '"';
  }
  void Escaped(std::string_view name, std::string_view value) { Text(name, EscapeText(value)); }
  void Int(std::string_view name, int32_t value) { Text(name, std::to_string(value)); }
  void Bool(std::string_view name, bool value) { Text(name, value ? "true" : "false"); }
  void Float(std::string_view name, double value) { Text(name, FloatText(value)); }
  // Skipping an empty value here is what lets files without these attributes round-trip byte for
  // byte.
  void Extra(std::string_view name, std::string_view value) {
    if (!value.empty()) Text(name, value);
  }

 private:
  std::string& out_;
  bool first_ = true;
};

// One element: its opening text, the attributes of `fields`, its closing text.
template <class T, class Fields>
void Element(std::string& out, std::string_view open, const T& object, Fields fields,
             std::string_view close) {
  out += open;
  Attributes attributes(out);
  fields(attributes, object);
  out += close;
}

void Line(std::string_view text, std::string& out) {
  out += text;
  out += kCrLf;
}

}  // namespace

std::string ReportFileWriter::Write(const TReportDefine& report) {
  using namespace reportfile;
  std::string out;
  // Only a capacity hint; larger reports grow the string as usual.
  out.reserve(4096);
  // The closing text is ">\r\n" with no end tag, so the report element stays open until
  // Line("</report>") at the end.
  Element(out, "<report  ", report, ReportFields<Attributes, const TReportDefine>, ">\r\n");
  Line("<cond_set>", out);
  for (const TReportDetail& condition : report.conditions)
    Element(out, "<cond_node  ", condition, ConditionFields<Attributes, const TReportDetail>,
            "></cond_node>\r\n");
  Line("</cond_set>", out);
  Line("<sum_set>", out);
  for (const TReportSumInfo& summary : report.summaries)
    Element(out, "  <sum_node  ", summary, SumFields<Attributes, const TReportSumInfo>,
            "></sum_node>\r\n");
  Line("</sum_set>", out);
  // Field settings sit directly under the report, with no enclosing set element.
  for (const TReportFieldSet& fieldSet : report.fieldSets)
    Element(out, "  <disp_node  ", fieldSet, FieldSetFields<Attributes, const TReportFieldSet>,
            "></disp_node>\r\n");
  Line("<relation_set>", out);
  // A relation block ends in CR LF of its own, and each mapping in two, so blank
  // lines follow them.
  for (const TReportRelation& relation : report.relations) {
    Element(out, "  <reportrelation ", relation, RelationFields<Attributes, const TReportRelation>,
            ">\r\n");
    for (const TReportRelaField& field : relation.fields)
      Element(out, "<linedef ", field, MappingFields<Attributes, const TReportRelaField>,
              " ></linedef>\r\n\r\n");
    // The text's own CR LF plus the one Line adds gives the blank line after each relation.
    Line("</reportrelation>\r\n", out);
  }
  Line("</relation_set>", out);
  Line("<dodef_set>", out);
  for (const TValuePair& extraction : report.extractions)
    Element(out, "  <dodef ", extraction, ExtractionFields<Attributes, const TValuePair>,
            "  ></dodef>\r\n\r\n");
  Line("</dodef_set>", out);
  Line("</report>", out);
  return out;
}

}  // namespace scr
