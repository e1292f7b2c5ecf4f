/*
 * Fixed caption lists in which a code is its position in the list. At turns a code, given as a
 * number or as decimal text, into its caption, and gives an empty string when the code falls
 * outside the list.
 */
#include "workbench/core/ReportCaptions.h"

#include <string>

namespace scr {

QStringList TReportCaptions::KindNames(bool editorList) {
  // The two lists differ only at code 5.
  return {QStringLiteral("0 文本框"),
          QStringLiteral("1 数字框"),
          QStringLiteral("2 日期框"),
          QStringLiteral("3 检查框"),
          QStringLiteral("4 下拉框"),
          editorList ? QStringLiteral("5 查询框") : QStringLiteral("5 判断框"),
          QStringLiteral("6 下拉选择框"),
          QStringLiteral("7 多行备注框"),
          QStringLiteral("8 线条"),
          QStringLiteral("9 点选框")};
}

QStringList TReportCaptions::Operators() {
  return {QStringLiteral("等于"),     QStringLiteral("近似"), QStringLiteral("大于"),
          QStringLiteral("大于等于"), QStringLiteral("小于"), QStringLiteral("小于等于")};
}

QStringList TReportCaptions::SumKinds() {
  // Code 0 has an empty caption, so a column without a summary shows blank.
  return {QString(), QStringLiteral("计数"), QStringLiteral("求和"), QStringLiteral("平均值"),
          QStringLiteral("提示")};
}

QStringList TReportCaptions::ChartRoles() {
  return {QStringLiteral("无定义"), QStringLiteral("X坐标"), QStringLiteral("Y坐标"),
          QStringLiteral("Z坐标")};
}

QStringList TReportCaptions::ChartKinds() {
  return {QStringLiteral("无图表"), QStringLiteral("直线图"), QStringLiteral("饼图"),
          QStringLiteral("方条图")};
}

QString TReportCaptions::At(const QStringList& names, int code) {
  return code >= 0 && code < names.size() ? names[code] : QString();
}

QString TReportCaptions::At(const QStringList& names, const std::string& code) {
  bool ok = false;
  // An empty code counts as "0", so it gives the first entry. Text that does not convert, such as
  // "x", gives an empty string.
  const int value = QString::fromStdString(code.empty() ? std::string("0") : code).toInt(&ok);
  return ok ? At(names, value) : QString();
}

}  // namespace scr
