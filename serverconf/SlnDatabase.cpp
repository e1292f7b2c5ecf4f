/*
 * Replaces one scheme's rows in the database. It connects, begins a transaction, deletes the
 * scheme's old rows, then inserts the scheme row and one row per table, and commits. Fail is the
 * common exit once the transaction has begun.
 */
#include "serverconf/SlnDatabase.h"

namespace scr {

namespace {

bool Fail(DbConnection& conn, std::string* error) {
  if (error) *error = conn.LastError();
  // The rollback also undoes the deletes, so a failed rewrite leaves the scheme's earlier rows in
  // place.
  if (conn.InTransaction()) conn.Rollback();
  return false;
}

}  // namespace

bool WriteSlnToDatabase(DbConnection& conn, const DbConnectionInfo& info, const TSln& sln,
                        std::string* error) {
  if (!conn.Connect(info)) {
    // No transaction is open yet, so the fixed text is set here instead of going through Fail.
    if (error) *error = kConnectFailedText;
    return false;
  }
  if (!conn.BeginTransaction()) return Fail(conn, error);
  // Both deletes run before any insert, so saving a scheme again replaces its rows and does not
  // add duplicates.
  const DbParams id{DbParam::Text("slnid", sln.slnId)};
  if (!conn.ExecuteParams("delete from SF_SLN where SF_SLN_ID=:slnid", id) ||
      !conn.ExecuteParams("delete from SF_SLN_LST where SF_SLN_ID=:slnid", id)) {
    return Fail(conn, error);
  }
  if (!conn.ExecuteParams(
          "insert into sf_sln(SF_SLN_ID,MAIN_TAB_ID,NOTE)values(:slnid,:maintabid,:note)",
          {DbParam::Text("slnid", sln.slnId), DbParam::Text("maintabid", sln.mainTabId),
           DbParam::Text("note", sln.caption)})) {
    return Fail(conn, error);
  }
  // Tables are inserted in list order, each under the scheme's code.
  for (int i = 0; i < sln.TabCount(); ++i) {
    const TTab& tab = *sln.Tab(i);
    if (!conn.ExecuteParams(
            "insert into SF_SLN_LST(SF_SLN_ID,SF_SLNLST_ID,TABLENAME,P_SLNLST_ID,CMD_TEXT,NOTE,"
            "SF_TAB_ID)values(:slnid,:tabid,:tablename,:parenttabid,:cmdtext,:note,:sftabid)",
            {DbParam::Text("slnid", sln.slnId), DbParam::Text("tabid", tab.tabId),
             DbParam::Text("tablename", tab.tableName),
             DbParam::Text("parenttabid", tab.parentTabId),
             DbParam::Text("cmdtext", tab.commandText), DbParam::Text("note", tab.caption),
             DbParam::Text("sftabid", tab.sfTabId)})) {
      return Fail(conn, error);
    }
  }
  if (!conn.Commit()) return Fail(conn, error);
  return true;
}

}  // namespace scr
