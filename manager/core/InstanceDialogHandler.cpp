/*
 * Moves an instance's values between the stored object and the dialog's fields. Open fills the
 * fields. Confirm runs its checks in a fixed order, stops at the first failure and names the page
 * to show. Only when every check passes does it write the fields back into the instance. The
 * static helpers give the kind list, the hints and pickers for each kind, and the job of a
 * database button.
 */
#include "manager/core/InstanceDialogHandler.h"

#include <QDir>
#include <QFileInfo>

#include "manager/core/FieldCheck.h"
#include "serverconf/InstanceCollection.h"

namespace scr {
namespace {

QString Q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}
std::string S(const QString& text) {
  return text.toStdString();
}

}  // namespace

TInstanceDialogHandler::TInstanceDialogHandler(TInstance& instance, DialogMode mode,
                                               const TInstanceCollection& collection,
                                               std::filesystem::path cacheFolder)
    : instance_(instance),
      mode_(mode),
      collection_(collection),
      cacheFolder_(std::move(cacheFolder)),
      instancesFolder_(collection.Folder()) {}

// Entry code 5 is the blank entry. A loaded kind missing from the list is appended so that it can
// still be shown and selected. kDbDb2Alt is captioned "DB2 (<code>)" and any other kind "类型
// (<code>)".
QList<KindItem> TInstanceDialogHandler::KindItems(int loadedKind) {
  QList<KindItem> items{{"Ms SqlServer", kDbSqlServer}, {"Oracle", kDbOracle},
                        {"Access", kDbAccess},          {"ODBC", kDbOdbc},
                        {"DB2 v9.5", kDbDb2},           {"", 5},
                        {"SQLite", kDbSqlite},          {"PostgreSQL", kDbPostgres}};
  bool listed = false;
  for (const auto& item : items) listed |= item.code == loadedKind;
  if (!listed) {
    const QString name = loadedKind == kDbDb2Alt ? QStringLiteral("DB2") : QStringLiteral("类型");
    items.push_back({QStringLiteral("%1 (%2)").arg(name).arg(loadedKind), loadedKind});
  }
  return items;
}

QString TInstanceDialogHandler::ServerHint(int kind) {
  switch (kind) {
    case kDbSqlServer:
      return QStringLiteral("服务器[\\实例][,端口]");
    case kDbDb2:
    case kDbDb2Alt:
      return QStringLiteral("主机[:端口]，空为已编目的数据库别名");
    case kDbPostgres:
      return QStringLiteral("主机[:端口]，空为本机套接字");
    default:
      return QStringLiteral("不使用");
  }
}

QString TInstanceDialogHandler::DatabaseHint(int kind) {
  switch (kind) {
    case kDbSqlServer:
      return QStringLiteral("数据库名");
    case kDbOracle:
      return QStringLiteral("网络服务名");
    case kDbAccess:
      return QStringLiteral("mdb 文件");
    case kDbOdbc:
      return QStringLiteral("ODBC 数据源名");
    case kDbDb2:
    case kDbDb2Alt:
      return QStringLiteral("数据库别名");
    case kDbSqlite:
      return QStringLiteral("数据库文件，相对路径在实例目录下");
    case kDbPostgres:
      return QStringLiteral("数据库名");
    default:
      return {};
  }
}

TInstanceDialogHandler::Picker TInstanceDialogHandler::DatabasePicker(int kind) {
  switch (kind) {
    case kDbAccess:
      return Picker::kAccessFile;
    case kDbSqlite:
      return Picker::kSqliteFile;
    case kDbOdbc:
      return Picker::kOdbcSource;
    default:
      return Picker::kNone;
  }
}

InstanceFields TInstanceDialogHandler::Open() const {
  const TInstance& i = instance_;
  InstanceFields f;
  f.name = Q(i.name);
  f.note = Q(i.note);
  f.kind = i.kind;
  f.server = Q(i.server);
  f.database = Q(i.database);
  f.user = Q(i.user);
  f.password = Q(i.password);
  f.security = i.securityLevel;
  f.verify = i.wantVerify;
  f.realSync = i.realSync;
  f.custom = i.storeMode == 1;
  // An empty stored default path is shown as the cache folder, so Confirm writes that folder back.
  f.defaultPath = i.defaultPath.empty() ? Q(cacheFolder_.string()) : Q(i.defaultPath);
  f.savePath = Q(i.storePath);
  f.folderPerUser = i.folderPerUser;
  f.autoCreate = i.autoCreateFolder;
  return f;
}

TInstanceDialogHandler::Check TInstanceDialogHandler::Confirm(const InstanceFields& f) {
  // Each failure carries the page holding the field, so the dialog can switch to it.
  auto fail = [](QString message, int page) { return Check{false, std::move(message), page}; };
  if (f.name.trimmed().isEmpty()) return fail(QStringLiteral("实例名不能为空！"), kDatabasePage);
  // Besides the FileStem characters, ',' and ';' are refused in the name.
  if (auto bad = TFieldCheck::FileStem(QStringLiteral("实例名称"), f.name, QStringLiteral(",;")))
    return fail(*bad, kDatabasePage);
  // 5 is the blank list entry and a negative code means nothing is selected.
  if (f.kind == 5 || f.kind < 0)
    return fail(QStringLiteral("请选择具体的数据库类型"), kDatabasePage);
  if (f.database.isEmpty())
    return fail(QStringLiteral("数据库或数据源的名称不能为空！"), kDatabasePage);
  const std::pair<const char*, const QString*> attributes[] = {{"描述信息", &f.note},
                                                               {"数据库服务器", &f.server},
                                                               {"数据库/数据源名称", &f.database},
                                                               {"用户名称", &f.user},
                                                               {"口    令", &f.password}};
  // These values are stored as attributes and must not hold '"'.
  for (const auto& [label, value] : attributes) {
    if (auto bad = TFieldCheck::Attribute(QString::fromUtf8(label), *value))
      return fail(*bad, kDatabasePage);
  }
  const std::pair<const char*, const QString*> paths[] = {{"默认文件存储", &f.defaultPath},
                                                          {"自定义文件存储", &f.savePath}};
  for (const auto& [label, value] : paths) {
    if (auto bad = TFieldCheck::Attribute(QString::fromUtf8(label), *value))
      return fail(*bad, kStorePage);
  }
  // An empty custom path is allowed; a non-empty one must name an existing folder.
  if (!f.savePath.isEmpty() && !QFileInfo(f.savePath).isDir())
    return fail(QStringLiteral("对应的目录不存在，请选择正确的目录!"), kStorePage);
  // The duplicate check runs only for a new instance, and only a new instance takes the name, so
  // an edit never renames.
  if (mode_ == DialogMode::kNew && collection_.Find(S(f.name)))
    return fail(QStringLiteral("该实例已经存在!"), kDatabasePage);

  TInstance& i = instance_;
  if (mode_ == DialogMode::kNew) i.name = S(f.name);
  i.note = S(f.note);
  i.kind = f.kind;
  i.server = S(f.server);
  i.database = S(f.database);
  i.user = S(f.user);
  i.password = S(f.password);
  i.securityLevel = f.security;
  i.wantVerify = f.verify;
  i.realSync = f.realSync;
  // The custom flag is stored as storeMode 1, otherwise 0, matching the test in Open.
  i.storeMode = f.custom ? 1 : 0;
  i.defaultPath = S(f.defaultPath);
  i.storePath = S(f.savePath);
  i.folderPerUser = f.folderPerUser;
  i.autoCreateFolder = f.autoCreate;
  return Check{true, {}, kDatabasePage};
}

// createFile and sln keep their defaults; the caller sets them for the jobs that need them.
DbJob TInstanceDialogHandler::Job(DbJob::Kind kind, const InstanceFields& f) {
  DbJob job;
  job.kind = kind;
  job.dbKind = f.kind;
  job.server = S(f.server);
  job.database = S(f.database);
  job.user = S(f.user);
  job.password = S(f.password);
  return job;
}

// With instances folder /srv/inst, "/srv/inst/db/a.db" is stored as "db/a.db". "/tmp/a.db" gives
// "../../tmp/a.db", which starts with "..", so the chosen path is kept. A relative result that is
// still absolute, as on another root, is kept the same way.
QString TInstanceDialogHandler::StoredDatabaseFile(const QString& chosen) const {
  const QDir folder(Q(instancesFolder_.string()));
  const QString relative = folder.relativeFilePath(QFileInfo(chosen).absoluteFilePath());
  // An empty instances folder would make QDir relative to the working directory, so that case
  // always keeps the chosen path.
  if (!instancesFolder_.empty() && !relative.startsWith(QLatin1String("..")) &&
      !QDir::isAbsolutePath(relative))
    return relative;
  return chosen;
}

}  // namespace scr
