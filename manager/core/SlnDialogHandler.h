#pragma once
// The logic of the scheme dialog "表联合查询方案编辑": it edits a copy of one scheme
// (its fields and its table list), which the caller takes over at "确定(&O)".
#include <QString>
#include <memory>
#include <optional>

#include "manager/core/TabDialogHandler.h"
#include "serverconf/Sln.h"

namespace scr {

struct SlnFields {
  QString slnId, mainTabId, note;
};

class TSlnDialogHandler {
 public:
  // A new scheme: code from the local time, no tables.
  TSlnDialogHandler();
  // A copy of an existing scheme.
  explicit TSlnDialogHandler(const TSln& sln);

  SlnFields Fields() const;
  TSln& Scheme() { return *sln_; }
  const TSln& Scheme() const { return *sln_; }

  // Table list of the dialog.
  void AddTab(const TabFields& fields);
  bool SetTab(int index, const TabFields& fields);
  bool RemoveTab(int index) { return sln_->RemoveTab(index); }

  // '"' in the main table code or the note; else the fields are taken over and the
  // edited scheme is handed out.
  std::optional<QString> Check(const SlnFields& fields) const;
  std::unique_ptr<TSln> Take(const SlnFields& fields);

  static std::unique_ptr<TSln> Copy(const TSln& sln);

 private:
  std::unique_ptr<TSln> sln_;
};

}  // namespace scr
