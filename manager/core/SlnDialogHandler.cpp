/*
 * Owns the scheme the dialog edits in place. The scheme starts either empty with a new code or as
 * a deep copy. Its table list changes through TTabDialogHandler's field conversion. Take then
 * hands it out, which leaves the handler empty.
 */
#include "manager/core/SlnDialogHandler.h"

#include "manager/core/FieldCheck.h"

namespace scr {

TSlnDialogHandler::TSlnDialogHandler() : sln_(std::make_unique<TSln>()) {
  sln_->slnId = TSln::NewCode();
}

TSlnDialogHandler::TSlnDialogHandler(const TSln& sln) : sln_(Copy(sln)) {}

std::unique_ptr<TSln> TSlnDialogHandler::Copy(const TSln& sln) {
  auto copy = std::make_unique<TSln>();
  copy->slnId = sln.slnId;
  copy->mainTabId = sln.mainTabId;
  copy->caption = sln.caption;
  // Each table gets its own TTab built from the source one, so edits in the dialog leave the
  // source scheme's tables untouched.
  for (int i = 0; i < sln.TabCount(); ++i) copy->AddTab(std::make_unique<TTab>(*sln.Tab(i)));
  return copy;
}

SlnFields TSlnDialogHandler::Fields() const {
  return {QString::fromStdString(sln_->slnId), QString::fromStdString(sln_->mainTabId),
          QString::fromStdString(sln_->caption)};
}

void TSlnDialogHandler::AddTab(const TabFields& fields) {
  TTabDialogHandler::ToTab(fields, sln_->AddTab());
}

bool TSlnDialogHandler::SetTab(int index, const TabFields& fields) {
  TTab* tab = sln_->Tab(index);
  // A null tab for the index gives false, and nothing is changed.
  if (!tab) return false;
  TTabDialogHandler::ToTab(fields, *tab);
  return true;
}

std::optional<QString> TSlnDialogHandler::Check(const SlnFields& f) const {
  if (auto bad = TFieldCheck::Attribute(QStringLiteral("主表编码"), f.mainTabId)) return bad;
  return TFieldCheck::Attribute(QStringLiteral("备注"), f.note);
}

// slnId is not read back from the fields. After this call sln_ is null, so Fields, Scheme and the
// tab methods must not be called again.
std::unique_ptr<TSln> TSlnDialogHandler::Take(const SlnFields& f) {
  sln_->mainTabId = f.mainTabId.toStdString();
  sln_->caption = f.note.toStdString();
  return std::move(sln_);
}

}  // namespace scr
