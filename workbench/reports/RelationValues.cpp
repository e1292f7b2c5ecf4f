/*
 * Copies each relation of the report and refills every mapping's value from the given row or from
 * the report's conditions; mappings of other types stay empty.
 */
#include "workbench/reports/RelationValues.h"

#include "common/StringUtil.h"
#include "workbench/reports/ReportDefine.h"

namespace scr {

std::vector<TReportRelation> RelationValues(const TReportDefine& report, const ResultTable& table,
                                            size_t row) {
  std::vector<TReportRelation> relations;
  for (const TReportRelation& relation : report.relations) {
    TReportRelation& filled = relations.emplace_back(relation);
    for (TReportRelaField& mapping : filled.fields) {
      mapping.value.clear();
      if (mapping.relatype == kFieldRelation) {
        const auto column = table.FindColumn(mapping.fieldname);
        // A row past the table's end or a null cell leaves the value empty.
        if (column && row < table.RowCount() && !table.IsNull(row, *column))
          mapping.value = std::string(table.Text(row, *column));
      } else if (mapping.relatype == kParamRelation) {
        for (const TReportDetail& condition : report.conditions)
          if (IEquals(condition.paraname, mapping.fieldname)) {
            mapping.value = condition.currentValue;
            break;
          }
      }
    }
  }
  return relations;
}

}  // namespace scr
