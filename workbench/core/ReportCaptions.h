#pragma once
// The names the report designer shows for stored codes: condition kinds,
// operators, summary kinds, chart roles and chart kinds, each list indexed by code.
#include <QString>
#include <QStringList>

namespace scr {

class TReportCaptions {
 public:
  // "0 文本框" … "9 点选框"; the condition dialog's list says "5 判断框" where
  // the report editor's list of conditions says "5 查询框".
  static QStringList KindNames(bool editorList);
  static QStringList Operators();   // 等于 … 小于等于
  static QStringList SumKinds();    // "", 计数, 求和, 平均值, 提示
  static QStringList ChartRoles();  // 无定义, X坐标, Y坐标, Z坐标
  static QStringList ChartKinds();  // 无图表, 直线图, 饼图, 方条图
  // The name at a code given as decimal text; empty when it is out of range.
  static QString At(const QStringList& names, const std::string& code);
  static QString At(const QStringList& names, int code);
};

}  // namespace scr
