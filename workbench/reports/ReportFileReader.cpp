#include "workbench/reports/ReportFileReader.h"

#include <cstdint>
#include <stdexcept>

#include "common/StringUtil.h"
#include "protocol/XmlScanner.h"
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

  TagReader& Text(std::string_view name, std::string& field) {
    if (const XmlAttribute* a = scanner_.FindAttributeExact(name)) field = a->value;
    return *this;
  }
  TagReader& Escaped(std::string_view name, std::string& field) {
    if (const XmlAttribute* a = scanner_.FindAttributeExact(name)) field = UnescapeText(a->value);
    return *this;
  }
  TagReader& Int(std::string_view name, int32_t& field) {
    if (const XmlAttribute* a = scanner_.FindAttributeExact(name)) {
      const auto value = ParseFileInteger(a->value);
      if (!value) Fail(name, a->value);
      field = *value;
    }
    return *this;
  }
  TagReader& Float(std::string_view name, double& field) {
    if (const XmlAttribute* a = scanner_.FindAttributeExact(name)) {
      const auto value = ParseFileFloat(a->value);
      if (!value) Fail(name, a->value);
      field = *value;
    }
    return *this;
  }
  TagReader& Bool(std::string_view name, bool& field) {
    if (const XmlAttribute* a = scanner_.FindAttributeExact(name)) field = a->value == "true";
    return *this;
  }

 private:
  [[noreturn]] static void Fail(std::string_view name, std::string_view value) {
    throw BadNumber(std::string(name) + "=\"" + std::string(value) + "\"");
  }

  const XmlScanner& scanner_;
};

void ReadReport(const XmlScanner& s, TReportDefine& r) {
  TagReader(s)
      .Text("reportid", r.reportid)
      .Text("reportname", r.reportname)
      .Text("reportcaption", r.reportcaption)
      .Text("reporttype", r.reporttype)
      .Escaped("script", r.script)
      .Text("reportnote", r.reportnote)
      .Int("charttype", r.charttype)
      .Bool("iscommand", r.iscommand)
      .Int("width", r.width)
      .Int("height", r.height)
      .Bool("custompos", r.custompos)
      .Bool("autoclearcondition", r.autoclearcondition)
      .Int("background", r.background)
      .Escaped("afterscript", r.afterscript)
      .Int("titleheight", r.titleheight)
      .Int("fixcols", r.fixcols)
      .Text("titlefontname", r.titlefontname)
      .Int("titlefontsize", r.titlefontsize)
      .Int("titlefontcolor", r.titlefontcolor)
      .Int("titlefontstyle", r.titlefontstyle)
      .Bool("autosort", r.autosort)
      .Bool("showrecno", r.showrecno)
      .Bool("autofitwidth", r.autofitwidth)
      .Int("gridheight", r.gridheight)
      .Int("gridcolor", r.gridcolor)
      .Text("gridfontname", r.gridfontname)
      .Int("gridfontsize", r.gridfontsize)
      .Int("gridfontcolor", r.gridfontcolor)
      .Int("gridfontstyle", r.gridfontstyle)
      .Int("footcolor", r.footcolor)
      .Text("linkfield", r.linkfield)
      .Text("linkreportid", r.linkreportid)
      .Text("linkparamname", r.linkparamname)
      .Bool("findvisible", r.findvisible)
      .Bool("batvisible", r.batvisible)
      .Bool("cmdvisible", r.cmdvisible)
      .Text("keysetfield", r.keysetfield)
      .Bool("displegend", r.displegend)
      .Text("department", r.department);
}

void ReadCondition(const XmlScanner& s, TReportDetail& c) {
  TagReader(s)
      .Int("seqno", c.seqno)
      .Text("paraname", c.paraname)
      .Text("paratype", c.paratype)
      .Escaped("paravalue", c.paravalue)
      .Text("operation", c.operation)
      .Text("controltype", c.controltype)
      .Text("valfield", c.valfield)
      .Text("capfield", c.capfield)
      .Escaped("advalueid", c.advalueid)
      .Int("controlwidth", c.controlwidth)
      .Int("controlheight", c.controlheight)
      .Int("labelleft", c.labelleft)
      .Int("labeltop", c.labeltop)
      .Int("ctrlleft", c.ctrlleft)
      .Int("ctrltop", c.ctrltop)
      .Bool("capvisible", c.capvisible)
      .Bool("tipvisible", c.tipvisible)
      .Text("note", c.note)
      .Text("sqlvariant", c.sqlvariant)
      .Int("lblwidth", c.lblwidth)
      .Int("lblheight", c.lblheight)
      .Int("tipleft", c.tipleft)
      .Int("tiptop", c.tiptop)
      .Int("tipwidth", c.tipwidth)
      .Int("tipheight", c.tipheight)
      .Bool("allownull", c.allownull)
      .Bool("autocleardata", c.autocleardata)
      .Escaped("yesvalue", c.yesvalue)
      .Escaped("novalue", c.novalue)
      .Escaped("keyvalues", c.keyvalues)
      .Text("basetype", c.basetype);
}

void ReadSum(const XmlScanner& s, TReportSumInfo& sum) {
  TagReader(s)
      .Text("fieldname", sum.fieldname)
      .Int("sumtype", sum.sumtype)
      .Text("caption", sum.caption)
      .Text("note", sum.note)
      .Int("sumtimes", sum.sumtimes)
      .Float("sumvalue", sum.sumvalue)
      .Int("chartpos", sum.chartpos)
      .Text("dispformat", sum.dispformat);
}

void ReadFieldSet(const XmlScanner& s, TReportFieldSet& f) {
  TagReader(s)
      .Text("fieldname", f.fieldname)
      .Int("dispwidth", f.dispwidth)
      .Bool("visible", f.visible)
      .Int("sumtype", f.sumtype)
      .Text("caption", f.caption)
      .Text("tiptext", f.tiptext);
}

void ReadStartTag(const XmlScanner& s, TReportDefine& r) {
  const std::string_view name = s.Name();
  if (name == "report") {
    ReadReport(s, r);
  } else if (name == "cond_node") {
    TReportDetail& condition = r.AddCondition();
    ReadCondition(s, condition);
  } else if (name == "sum_node") {
    TReportSumInfo& summary = r.AddSum();
    ReadSum(s, summary);
  } else if (name == "disp_node") {
    ReadFieldSet(s, r.fieldSets.Add());
  } else if (name == "reportrelation") {
    TReportRelation& relation = r.relations.Add();
    TagReader(s).Text("reporid", relation.reporid).Text("note", relation.note);
  } else if (name == "linedef") {
    if (TReportRelation* relation = r.relations.At(r.relations.Count() - 1)) {
      TReportRelaField& field = relation->fields.Add();
      TagReader(s)
          .Text("fieldname", field.fieldname)
          .Text("paramname", field.paramname)
          .Text("relatype", field.relatype);
    }
  } else if (name == "dodef") {
    TValuePair& extraction = r.extractions.emplace_back();
    TagReader(s).Text("doid", extraction.first).Text("keyvalues", extraction.second);
  }
}

}  // namespace

ReportReadStatus ReportFileReader::Read(std::string_view text, TReportDefine& report,
                                        std::string* error) {
  XmlScanner scanner(text, /*decodeEntities=*/false);
  std::string lastEndTag;
  try {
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
  if (!IEquals(lastEndTag, "report")) {
    if (error) *error = "no closing </report> tag";
    return ReportReadStatus::kUnfinished;
  }
  return ReportReadStatus::kRead;
}

}  // namespace scr
