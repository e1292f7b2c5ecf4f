#include "workbench/reports/ReportFileWriter.h"

#include <cstdint>
#include <string_view>

#include "workbench/reports/ReportDefine.h"
#include "workbench/reports/ReportText.h"

namespace scr {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// Appends name="value" pairs separated by one blank.
class Attributes {
 public:
  explicit Attributes(std::string& out) : out_(out) {}
  Attributes& Text(std::string_view name, std::string_view value) {
    if (!first_) out_ += ' ';
    first_ = false;
    out_ += name;
    out_ += "=\"";
    out_ += value;
    out_ += '"';
    return *this;
  }
  Attributes& Escaped(std::string_view name, std::string_view value) {
    return Text(name, EscapeText(value));
  }
  Attributes& Int(std::string_view name, int32_t value) {
    return Text(name, std::to_string(value));
  }
  Attributes& Bool(std::string_view name, bool value) {
    return Text(name, value ? "true" : "false");
  }
  Attributes& Extra(std::string_view name, std::string_view value) {
    return value.empty() ? *this : Text(name, value);
  }

 private:
  std::string& out_;
  bool first_ = true;
};

void WriteReport(const TReportDefine& r, std::string& out) {
  out += "<report  ";
  Attributes(out)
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
      .Extra("department", r.department);
  out += '>';
  out += kCrLf;
}

void WriteCondition(const TReportDetail& c, std::string& out) {
  out += "<cond_node  ";
  Attributes(out)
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
      .Extra("basetype", c.basetype);
  out += "></cond_node>";
  out += kCrLf;
}

void WriteSum(const TReportSumInfo& s, std::string& out) {
  out += "  <sum_node  ";
  Attributes(out)
      .Text("fieldname", s.fieldname)
      .Int("sumtype", s.sumtype)
      .Text("caption", s.caption)
      .Text("note", s.note)
      .Int("sumtimes", s.sumtimes)
      .Text("sumvalue", FloatText(s.sumvalue))
      .Int("chartpos", s.chartpos)
      .Extra("dispformat", s.dispformat);
  out += "></sum_node>";
  out += kCrLf;
}

void WriteFieldSet(const TReportFieldSet& f, std::string& out) {
  out += "  <disp_node  ";
  Attributes(out)
      .Text("fieldname", f.fieldname)
      .Int("dispwidth", f.dispwidth)
      .Bool("visible", f.visible)
      .Int("sumtype", f.sumtype)
      .Text("caption", f.caption)
      .Text("tiptext", f.tiptext);
  out += "></disp_node>";
  out += kCrLf;
}

// The block ends in CR LF of its own, and the line after it is blank.
void WriteRelation(const TReportRelation& relation, std::string& out) {
  out += "  <reportrelation ";
  Attributes(out).Text("reporid", relation.reporid).Text("note", relation.note);
  out += '>';
  out += kCrLf;
  for (const TReportRelaField& field : relation.fields) {
    out += "<linedef ";
    Attributes(out)
        .Text("fieldname", field.fieldname)
        .Text("paramname", field.paramname)
        .Text("relatype", field.relatype);
    out += " ></linedef>";
    out += kCrLf;
    out += kCrLf;
  }
  out += "</reportrelation>";
  out += kCrLf;
  out += kCrLf;
}

void WriteExtraction(const TValuePair& extraction, std::string& out) {
  out += "  <dodef ";
  Attributes(out).Text("doid", extraction.first).Text("keyvalues", extraction.second);
  out += "  ></dodef>";
  out += kCrLf;
  out += kCrLf;
}

void Line(std::string_view text, std::string& out) {
  out += text;
  out += kCrLf;
}

}  // namespace

std::string ReportFileWriter::Write(const TReportDefine& report) {
  std::string out;
  out.reserve(4096);
  WriteReport(report, out);
  Line("<cond_set>", out);
  for (const TReportDetail& condition : report.conditions) WriteCondition(condition, out);
  Line("</cond_set>", out);
  Line("<sum_set>", out);
  for (const TReportSumInfo& summary : report.summaries) WriteSum(summary, out);
  Line("</sum_set>", out);
  for (const TReportFieldSet& fieldSet : report.fieldSets) WriteFieldSet(fieldSet, out);
  Line("<relation_set>", out);
  for (const TReportRelation& relation : report.relations) WriteRelation(relation, out);
  Line("</relation_set>", out);
  Line("<dodef_set>", out);
  for (const TValuePair& extraction : report.extractions) WriteExtraction(extraction, out);
  Line("</dodef_set>", out);
  Line("</report>", out);
  return out;
}

}  // namespace scr
