/*
 * Converts a TTab to and from the dialog's QString fields, one field at a time, and checks those
 * fields. The note field maps to the table's caption, and command maps to commandText.
 */
#include "manager/core/TabDialogHandler.h"

#include "manager/core/FieldCheck.h"
#include "serverconf/Sln.h"

namespace scr {
namespace {

QString Q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

}  // namespace

TabFields TTabDialogHandler::NewFields() {
  TabFields f;
  f.tabId = Q(TSln::NewCode());
  return f;
}

TabFields TTabDialogHandler::FromTab(const TTab& tab) {
  return {Q(tab.tabId),      Q(tab.tableName),   Q(tab.parentTabId), Q(tab.caption),
          Q(tab.linkFields), Q(tab.commandText), Q(tab.sfTabId)};
}

void TTabDialogHandler::ToTab(const TabFields& f, TTab& tab) {
  tab.tabId = f.tabId.toStdString();
  tab.tableName = f.tableName.toStdString();
  tab.parentTabId = f.parentTabId.toStdString();
  tab.caption = f.note.toStdString();
  tab.linkFields = f.linkFields.toStdString();
  tab.commandText = f.command.toStdString();
  tab.sfTabId = f.sfTabId.toStdString();
}

std::optional<QString> TTabDialogHandler::Check(const TabFields& f) {
  // Emptiness is tested first, so an empty table name gets its own message rather than an
  // attribute check.
  if (f.tableName.isEmpty()) return QStringLiteral("表名不能为空!");
  // The order of this list decides which message comes back when several values fail. The command
  // field is not listed, so it is never checked. The labels are UTF-8 literals turned into QString
  // for each check.
  const std::pair<const char*, const QString*> attributes[] = {{"表名", &f.tableName},
                                                               {"父表编码", &f.parentTabId},
                                                               {"备注", &f.note},
                                                               {"主表关联字段", &f.linkFields},
                                                               {"SW编码", &f.sfTabId}};
  // Stops at the first failing attribute and returns its message.
  for (const auto& [label, value] : attributes) {
    if (auto bad = TFieldCheck::Attribute(QString::fromUtf8(label), *value)) return bad;
  }
  return std::nullopt;
}

}  // namespace scr
