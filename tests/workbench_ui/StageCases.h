#pragma once
// The two back ends every workbench flow runs on, and the opening of a flow on the
// staged service: skipped when only PostgreSQL is out of reach and not required.
#include <QTest>

namespace scr::test {

inline void StageBackends() {
  QTest::addColumn<bool>("postgres");
  QTest::newRow("sqlite") << false;
  QTest::newRow("postgres") << true;
}

}  // namespace scr::test

// Declares `flow` of the test's Flow class for the row's back end and opens it.
#define STAGE(flow)                                                             \
  QFETCH(bool, postgres);                                                       \
  Flow flow(postgres);                                                          \
  if (!flow.started && flow.stage.Skipped()) QSKIP(flow.stage.Error().c_str()); \
  QVERIFY2(flow.started, flow.stage.Error().c_str());                           \
  QVERIFY(flow.Open())
