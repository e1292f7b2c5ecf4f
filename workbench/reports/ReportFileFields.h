/*
 * Each element's attributes are listed once here, as a template over a visitor and an object.
 * ReportFileWriter runs these lists with an Attributes visitor over a const object and appends
 * name="value" text in exactly this order. ReportFileReader runs them with a TagReader over the
 * object being filled, and it looks up each name in the current start tag. Order therefore shapes
 * only the written bytes, while the spelling of each name decides whether existing files still
 * load.
 */
#pragma once
// The attributes of each element of a report file, in the order they are
// written. The writer and the reader both walk these lists, so the two cannot
// drift apart. A visitor offers Text, Escaped (the marked attributes), Int, Bool,
// Float and Extra (written only when not empty); R is the object or a const one.
#include "workbench/reports/ReportDefine.h"

namespace scr::reportfile {

// The attributes of the <report> start tag, which is the first line of the file.
template <class V, class R>
void ReportFields(V& v, R& r) {
  // Names are matched exactly on read, so changing any string here leaves that field at its
  // default in files that are already on disk.
  v.Text("reportid", r.reportid);
  v.Text("reportname", r.reportname);
  v.Text("reportcaption", r.reportcaption);
  v.Text("reporttype", r.reporttype);
  v.Escaped("script", r.script);
  v.Text("reportnote", r.reportnote);
  v.Int("charttype", r.charttype);
  v.Bool("iscommand", r.iscommand);
  v.Int("width", r.width);
  v.Int("height", r.height);
  v.Bool("custompos", r.custompos);
  v.Bool("autoclearcondition", r.autoclearcondition);
  v.Int("background", r.background);
  v.Escaped("afterscript", r.afterscript);
  v.Int("titleheight", r.titleheight);
  v.Int("fixcols", r.fixcols);
  v.Text("titlefontname", r.titlefontname);
  v.Int("titlefontsize", r.titlefontsize);
  v.Int("titlefontcolor", r.titlefontcolor);
  v.Int("titlefontstyle", r.titlefontstyle);
  v.Bool("autosort", r.autosort);
  v.Bool("showrecno", r.showrecno);
  v.Bool("autofitwidth", r.autofitwidth);
  v.Int("gridheight", r.gridheight);
  v.Int("gridcolor", r.gridcolor);
  v.Text("gridfontname", r.gridfontname);
  v.Int("gridfontsize", r.gridfontsize);
  v.Int("gridfontcolor", r.gridfontcolor);
  v.Int("gridfontstyle", r.gridfontstyle);
  v.Int("footcolor", r.footcolor);
  v.Text("linkfield", r.linkfield);
  v.Text("linkreportid", r.linkreportid);
  v.Text("linkparamname", r.linkparamname);
  v.Bool("findvisible", r.findvisible);
  v.Bool("batvisible", r.batvisible);
  v.Bool("cmdvisible", r.cmdvisible);
  v.Text("keysetfield", r.keysetfield);
  v.Bool("displegend", r.displegend);
  v.Extra("department", r.department);
}

// One cond_node. Because the reader appends a condition for each tag, list order on write is also
// the order on read, whatever seqno holds.
template <class V, class C>
void ConditionFields(V& v, C& c) {
  v.Int("seqno", c.seqno);
  v.Text("paraname", c.paraname);
  v.Text("paratype", c.paratype);
  // Escaped attributes pass through EscapeText on write and UnescapeText on read. Text attributes
  // are copied unchanged both ways.
  v.Escaped("paravalue", c.paravalue);
  v.Text("operation", c.operation);
  v.Text("controltype", c.controltype);
  v.Text("valfield", c.valfield);
  v.Text("capfield", c.capfield);
  v.Escaped("advalueid", c.advalueid);
  v.Int("controlwidth", c.controlwidth);
  v.Int("controlheight", c.controlheight);
  v.Int("labelleft", c.labelleft);
  v.Int("labeltop", c.labeltop);
  v.Int("ctrlleft", c.ctrlleft);
  v.Int("ctrltop", c.ctrltop);
  v.Bool("capvisible", c.capvisible);
  v.Bool("tipvisible", c.tipvisible);
  v.Text("note", c.note);
  v.Text("sqlvariant", c.sqlvariant);
  v.Int("lblwidth", c.lblwidth);
  v.Int("lblheight", c.lblheight);
  v.Int("tipleft", c.tipleft);
  v.Int("tiptop", c.tiptop);
  v.Int("tipwidth", c.tipwidth);
  v.Int("tipheight", c.tipheight);
  v.Bool("allownull", c.allownull);
  v.Bool("autocleardata", c.autocleardata);
  v.Escaped("yesvalue", c.yesvalue);
  v.Escaped("novalue", c.novalue);
  // Stored escaped. After reading, ParseKeyValues splits it into value@caption pairs.
  v.Escaped("keyvalues", c.keyvalues);
  v.Extra("basetype", c.basetype);
}

// One sum_node. sumvalue is the only Float attribute in any element; it is written with FloatText
// and read with ParseFileInteger's float counterpart, ParseFileFloat.
template <class V, class S>
void SumFields(V& v, S& s) {
  v.Text("fieldname", s.fieldname);
  v.Int("sumtype", s.sumtype);
  v.Text("caption", s.caption);
  v.Text("note", s.note);
  v.Int("sumtimes", s.sumtimes);
  v.Float("sumvalue", s.sumvalue);
  v.Int("chartpos", s.chartpos);
  v.Extra("dispformat", s.dispformat);
}

template <class V, class F>
void FieldSetFields(V& v, F& f) {
  v.Text("fieldname", f.fieldname);
  v.Int("dispwidth", f.dispwidth);
  v.Bool("visible", f.visible);
  v.Int("sumtype", f.sumtype);
  v.Text("caption", f.caption);
  v.Text("tiptext", f.tiptext);
}

template <class V, class R>
void RelationFields(V& v, R& r) {
  // The file's attribute name is "reporid". It is matched exactly, so it must stay spelled this
  // way for existing files to load.
  v.Text("reporid", r.reporid);
  v.Text("note", r.note);
}

// One linedef; the reader attaches it to the relation read last.
template <class V, class F>
void MappingFields(V& v, F& f) {
  v.Text("fieldname", f.fieldname);
  v.Text("paramname", f.paramname);
  v.Text("relatype", f.relatype);
}

// An extraction is a TValuePair: first is written as doid and second as keyvalues. Unlike the
// condition attribute of the same name, this keyvalues is Text and is not escaped.
template <class V, class P>
void ExtractionFields(V& v, P& p) {
  v.Text("doid", p.first);
  v.Text("keyvalues", p.second);
}

}  // namespace scr::reportfile
