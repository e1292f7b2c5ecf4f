#pragma once
// The logic of the instance dialog: the fields shown for an instance, the database
// kinds of the list, the checks of "确定" in their order, and the jobs of the two
// database buttons built from the values shown.
#include <QList>
#include <QString>
#include <filesystem>

#include "manager/core/DbWorker.h"
#include "manager/core/MgrView.h"
#include "serverconf/Instance.h"

namespace scr {

class TInstanceCollection;

struct InstanceFields {
  // "数据库定义"
  QString name, note;
  int kind = 5;  // the code of the chosen list entry; 5 is the empty entry
  QString server, database, user, password;
  int tranWait = 300;  // shown only; the instance keeps its stored value
  int security = 0;
  bool verify = false, realSync = false;
  // "文件存储选项"
  bool custom = false;
  QString defaultPath, savePath;
  bool folderPerUser = false, autoCreate = false;
};

struct KindItem {
  QString caption;
  int code = 5;
};

class TInstanceDialogHandler {
 public:
  enum Page { kDatabasePage = 0, kStorePage = 1, kSlnPage = 2 };
  enum class Picker { kNone, kAccessFile, kSqliteFile, kOdbcSource };

  struct Check {
    bool ok = false;
    QString message;
    int page = kDatabasePage;
  };

  // cacheFolder: the default store when an instance has none.
  TInstanceDialogHandler(TInstance& instance, DialogMode mode,
                         const TInstanceCollection& collection, std::filesystem::path cacheFolder);

  // Opening: the instance's fields, the default store path filled when empty.
  InstanceFields Open() const;
  // "确定": the checks in order; when all pass, the fields are read back into the
  // instance.
  Check Confirm(const InstanceFields& fields);

  TInstance& Instance() { return instance_; }
  DialogMode Mode() const { return mode_; }
  const std::filesystem::path& InstancesFolder() const { return instancesFolder_; }

  // The job of a database button with the values shown.
  static DbJob Job(DbJob::Kind kind, const InstanceFields& fields);
  // A chosen database file as stored: relative when it lies in the instances folder.
  QString StoredDatabaseFile(const QString& chosen) const;

  // The list of kinds: the fixed entries, then a loaded kind outside them ("DB2 (7)").
  static QList<KindItem> KindItems(int loadedKind);
  static QString ServerHint(int kind);
  static QString DatabaseHint(int kind);
  static Picker DatabasePicker(int kind);

 private:
  TInstance& instance_;
  DialogMode mode_;
  const TInstanceCollection& collection_;
  std::filesystem::path cacheFolder_;
  std::filesystem::path instancesFolder_;
};

}  // namespace scr
