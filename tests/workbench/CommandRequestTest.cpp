// Which request a query window sends for its text, and the timing text it shows.
#include "workbench/core/CommandRequest.h"

#include <gtest/gtest.h>

namespace {

// Leading whitespace and comments are skipped first. Execute then sends Select only for text
// starting with select, so a with query goes as ExecSql. DataPack sends SelectPackage for select.
// StoredProcedure sends SelectPackage only for exec in any letter case, so execute and select go
// as ExecSql.
TEST(CommandRequest, ChoosesTheRequestFromTheTrimmedTextAfterComments) {
  using C = TQueryCommand;
  using K = TRequestKind;
  const struct {
    C command;
    const char* text;
    K kind;
  } cases[] = {
      {C::Execute, " SELECT 1", K::Select},
      {C::Execute, "with t as (select 1) select * from t", K::ExecSql},
      {C::Execute, "-- 订单\n/* all */ select * from 订单", K::Select},
      {C::Execute, "update t set a = 1", K::ExecSql},
      {C::DataPack, "\tselect 1", K::SelectPackage},
      {C::DataPack, "delete from t", K::ExecSql},
      {C::StoredProcedure, "exec p", K::SelectPackage},
      {C::StoredProcedure, "EXEC p", K::SelectPackage},
      {C::StoredProcedure, "execute p", K::ExecSql},
      {C::StoredProcedure, "select 1", K::ExecSql},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseRequest(c.command, QString::fromUtf8(c.text)), c.kind) << c.text;
}

// Milliseconds become seconds with trailing zeros dropped: 1500 gives "1.5", 2000 gives "2" and 1
// gives "0.001".
TEST(CommandRequest, SecondsInTheShortestDecimalForm) {
  const struct {
    qint64 ms;
    const char* text;
  } cases[] = {{250, "0.25"}, {1500, "1.5"}, {2000, "2"},
               {0, "0"},      {1, "0.001"},  {123456, "123.456"}};
  for (const auto& c : cases) EXPECT_EQ(SecondsText(c.ms), c.text) << c.ms;
}

}  // namespace
