// The instance, account, scheme and table dialogs: their checks in order, what they
// read back into the objects, and the bytes of the files written from them.
#include <sys/stat.h>
#include <QComboBox>
#include <QTabWidget>
#include <QtTest>

#include "ManagerFixture.h"
#include "common/TextCodec.h"
#include "manager/core/InstanceCopy.h"
#include "manager/core/InstanceDialogHandler.h"
#include "manager/core/SlnDialogHandler.h"
#include "manager/core/TabDialogHandler.h"
#include "manager/core/UserInfoDialogHandler.h"
#include "manager/ui/UserInfoDialog.h"
#include "serverconf/InstanceCollection.h"
#include "serverconf/UserInfoCollection.h"

using namespace scr;
using namespace scr::test;

using InstanceEdit = std::function<void(InstanceFields&)>;
using UserEdit = std::function<void(UserFields&)>;
// Registers the edit function types with Qt's metatype system, so they can serve as columns of
// data-driven rows.
Q_DECLARE_METATYPE(InstanceEdit)
Q_DECLARE_METATYPE(UserEdit)

namespace {

// A name, kind and database that pass every check; each row changes one field to provoke one
// message.
InstanceFields ValidInstance() {
  InstanceFields f;
  f.name = "新实例";
  f.kind = kDbSqlite;
  f.database = "new.db";
  return f;
}

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT
 private slots:
  void instanceChecks_data();
  void instanceChecks();
  void instanceKindsAndStoredValues();
  void instanceFileBytes();
  void accountChecks_data();
  void accountChecks();
  void accountKeepsOrReplacesThePassword();
  void accountFileBytes();
  void accountDialogTicksInstancesWithoutCase();
  void tableChecks();
  void schemeEditsActOnACopy();
  void schemeFileBytes();
};

void DialogsTest::instanceChecks_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<InstanceEdit>("edit");
  QTest::addColumn<QString>("message");  // empty: confirmed
  QTest::addColumn<int>("page");
  const int n = int(DialogMode::kNew);
  const int e = int(DialogMode::kEdit);
  // The page defaults to 0; only the missing custom folder row expects page 1 with its error.
  auto row = [&](const char* tag, int mode, InstanceEdit edit, const QString& message,
                 int page = 0) { QTest::newRow(tag) << mode << edit << message << page; };
  row("valid", n, [](InstanceFields&) {}, {});
  row(
      "empty name", n, [](InstanceFields& f) { f.name.clear(); },
      QStringLiteral("实例名不能为空！"));
  row(
      "blank name", n, [](InstanceFields& f) { f.name = "  "; },
      QStringLiteral("实例名不能为空！"));
  row(
      "slash", n, [](InstanceFields& f) { f.name = "a/b"; },
      QStringLiteral("实例名称不能包含字符: /"));
  // A name of two dots is refused, with the dot named as the offending character.
  row(
      "dot dot", n, [](InstanceFields& f) { f.name = ".."; },
      QStringLiteral("实例名称不能包含字符: ."));
  row(
      "comma", n, [](InstanceFields& f) { f.name = "a,b"; },
      QStringLiteral("实例名称不能包含字符: ,"));
  row(
      "semicolon", n, [](InstanceFields& f) { f.name = "a;b"; },
      QStringLiteral("实例名称不能包含字符: ;"));
  row(
      "quote in name", n, [](InstanceFields& f) { f.name = "a\"b"; },
      QStringLiteral("实例名称不能包含字符: \""));
  // Kind 5 is the kind list's entry with an empty caption, and the check treats it as no kind
  // chosen.
  row(
      "no kind", n, [](InstanceFields& f) { f.kind = 5; },
      QStringLiteral("请选择具体的数据库类型"));
  row(
      "no database", n, [](InstanceFields& f) { f.database.clear(); },
      QStringLiteral("数据库或数据源的名称不能为空！"));
  row(
      "quote in note", n, [](InstanceFields& f) { f.note = "say \"hi\""; },
      QStringLiteral("描述信息不能包含字符: \""));
  row(
      "quote in password", n, [](InstanceFields& f) { f.password = "p\"w"; },
      QStringLiteral("口    令不能包含字符: \""));
  // The folder must exist; the refusal comes with page 1.
  row(
      "missing custom folder", n, [](InstanceFields& f) { f.savePath = "/no/such/folder"; },
      QStringLiteral("对应的目录不存在，请选择正确的目录!"), 1);
  // With custom turned on, an empty folder still passes; only a folder that is given and missing
  // is refused.
  row("empty custom folder", n,
      [](InstanceFields& f) {
        f.custom = true;
        f.savePath.clear();
      },
      {});
  row("existing custom folder", n, [](InstanceFields& f) { f.savePath = "/tmp"; }, {});
  // "DEMO" collides with the loaded "demo", so names are compared without regard to case.
  row(
      "duplicate without case", n, [](InstanceFields& f) { f.name = "DEMO"; },
      QStringLiteral("该实例已经存在!"));
  // In edit mode, "demo" passes even though an instance of that name is loaded.
  row("edit keeps its name", e, [](InstanceFields& f) { f.name = "demo"; }, {});
}

void DialogsTest::instanceChecks() {
  QFETCH(int, mode);
  QFETCH(InstanceEdit, edit);
  QFETCH(QString, message);
  QFETCH(int, page);
  ServiceTree tree;
  tree.WriteInstance("demo");
  // instance.ini lists the instance files the collection loads, one per line.
  ServiceTree::WriteGb(tree.Instances() / "instance.ini", "demo.xml");
  TInstanceCollection collection;
  QVERIFY(collection.Load(tree.Instances()));
  TInstance instance;
  TInstanceDialogHandler handler(instance, DialogMode(mode), collection, tree.Root() / "cache");
  InstanceFields fields = ValidInstance();
  edit(fields);
  const auto check = handler.Confirm(fields);
  QCOMPARE(check.message, message);
  QCOMPARE(check.ok, message.isEmpty());
  if (!check.ok) {
    QCOMPARE(check.page, page);
    // A refused check leaves the instance untouched, with its name still empty.
    QCOMPARE(instance.name, std::string());  // nothing read back
  }
}

void DialogsTest::instanceKindsAndStoredValues() {
  // Passing the kind being edited adds an entry for it when it is not one of the usual ones:
  // kDbDb2Alt adds "DB2 (7)" as a ninth item, while kDbSqlite leaves eight.
  const auto items = TInstanceDialogHandler::KindItems(kDbDb2Alt);
  QStringList captions;
  for (const auto& item : items) captions << item.caption;
  QCOMPARE(captions, (QStringList{"Ms SqlServer", "Oracle", "Access", "ODBC", "DB2 v9.5", "",
                                  "SQLite", "PostgreSQL", "DB2 (7)"}));
  QCOMPARE(items[5].code, 5);
  QCOMPARE(items[6].code, int(kDbSqlite));
  QCOMPARE(items[7].code, int(kDbPostgres));
  QCOMPARE(TInstanceDialogHandler::KindItems(kDbSqlite).size(), 8);
  QCOMPARE(TInstanceDialogHandler::ServerHint(kDbPostgres),
           QStringLiteral("主机[:端口]，空为本机套接字"));

  // A loaded kind 7, an empty default store and a stored transaction time-out.
  ServiceTree tree;
  TInstanceCollection collection;
  collection.SetFolder(tree.Instances());
  TInstance instance;
  instance.name = "db2";
  instance.kind = kDbDb2Alt;
  instance.database = "SAMPLE";
  instance.tranTimeout = 77;
  TInstanceDialogHandler handler(instance, DialogMode::kEdit, collection, tree.Root() / "cache");
  InstanceFields fields = handler.Open();
  QCOMPARE(fields.kind, int(kDbDb2Alt));
  // The wait field shows 300 even though 77 is stored, and a changed value is not written back, as
  // the checks below show.
  QCOMPARE(fields.tranWait, 300);
  // An empty default path is filled in with the cache folder the handler was given.
  QCOMPARE(fields.defaultPath, QString::fromStdString((tree.Root() / "cache").string()));
  fields.tranWait = 600;
  QVERIFY(handler.Confirm(fields).ok);
  QCOMPARE(instance.kind, int(kDbDb2Alt));
  QCOMPARE(instance.tranTimeout, 77);
  QCOMPARE(instance.defaultPath, (tree.Root() / "cache").string());

  // A chosen database file inside the instances folder is stored relative to it.
  QCOMPARE(handler.StoredDatabaseFile(QString::fromStdString((tree.Instances() / "x.db").string())),
           QStringLiteral("x.db"));
  // Only a file inside the instances folder is shortened; a path elsewhere stays absolute.
  QCOMPARE(handler.StoredDatabaseFile("/elsewhere/x.db"), QStringLiteral("/elsewhere/x.db"));
}

void DialogsTest::instanceFileBytes() {
  ServiceTree tree;
  TInstanceCollection collection;
  collection.SetFolder(tree.Instances());
  TInstance instance;
  instance.folder = tree.Instances();
  // The default path given here appears as defaultpath in the written file.
  TInstanceDialogHandler handler(instance, DialogMode::kNew, collection, "/srv/cache");
  InstanceFields f = handler.Open();
  f.name = "pg";
  f.note = "中文备注";
  f.kind = kDbPostgres;
  f.server = "127.0.0.1:5432";
  f.database = "scr";
  f.user = "u";
  f.password = "p";
  f.security = 1;
  f.verify = true;
  f.folderPerUser = true;
  QVERIFY(handler.Confirm(f).ok);
  instance.file = tree.Instances() / "pg.xml";
  instance.schemes.SetFilePath(tree.Instances() / "pg_sln.xml");
  QVERIFY(instance.Save());
  const std::string expected =
      "<instance instancename=\"pg\"  note=\"中文备注\" securitylevel=\"1\" wantverify=\"true\" "
      "realsync=\"false\" datasetfile=\"pg_sln.xml\">\r\n"
      "  <database dbtype=\"9\"  dbserver=\"127.0.0.1:5432\" dbname=\"scr\" dbuser=\"u\" "
      "dbpassword=\"p\" trantimeout=\"0\">\r\n"
      "  </database>\r\n"
      "  <filestore storepath=\"\"  autcreatefolder=\"false\" createfoldbyuser=\"true\" "
      "defaultpath=\"/srv/cache\" storemode=\"0\">\r\n"
      "  </filestore>\r\n"
      "</instance>\r\n";
  // The expected text is UTF-8 with CR LF; the file must hold its exact GB18030 bytes, including
  // the double spaces before note, dbserver and autcreatefolder.
  QCOMPARE(ServiceTree::ReadBytes(instance.file), Utf8ToGb18030(expected));
  struct stat info {};
  QCOMPARE(::stat(instance.file.c_str(), &info), 0);
  // The file holds the database password and must be readable and writable by its owner only.
  QCOMPARE(int(info.st_mode & 0777), 0600);
}

void DialogsTest::accountChecks_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<UserEdit>("edit");
  QTest::addColumn<QString>("message");
  const int n = int(DialogMode::kNew);
  const int e = int(DialogMode::kEdit);
  auto row = [&](const char* tag, int mode, UserEdit edit, const QString& message) {
    QTest::newRow(tag) << mode << edit << message;
  };
  row("valid", n, [](UserFields&) {}, {});
  row(
      "empty name", n, [](UserFields& f) { f.userName.clear(); },
      QStringLiteral("用户名不能为空!"));
  row(
      "slash", n, [](UserFields& f) { f.userName = "a/b"; },
      QStringLiteral("用户名不能包含字符: /"));
  // Empty password fields are refused when an account is new.
  row(
      "empty password", n,
      [](UserFields& f) {
        f.password.clear();
        f.passwordConfirm.clear();
      },
      QStringLiteral("密码信息不能为空！"));
  row(
      "blanks around the password", n,
      [](UserFields& f) {
        f.password = " pw ";
        f.passwordConfirm = " pw ";
      },
      QStringLiteral("密码的开头和结尾不能是空格！"));
  row(
      "passwords differ", n, [](UserFields& f) { f.passwordConfirm = "other"; },
      QStringLiteral("两次输入的密码应该保持一致！"));
  row(
      "quote in remark", n, [](UserFields& f) { f.description = "a\"b"; },
      QStringLiteral("备注不能包含字符: \""));
  row(
      "duplicate without case", n, [](UserFields& f) { f.userName = "ADMIN"; },
      QStringLiteral("该用户名已经存在，请重新输入一个用户名!"));
  // In edit mode a typed password with an empty confirmation is still refused.
  row(
      "edit without retyping", e,
      [](UserFields& f) {
        f.userName = "admin";
        f.passwordConfirm.clear();
      },
      QStringLiteral("两次输入的密码应该保持一致！"));
  // Leaving both password fields empty in edit mode keeps the stored password.
  row("edit keeping the password", e,
      [](UserFields& f) {
        f.userName = "admin";
        f.password.clear();
        f.passwordConfirm.clear();
      },
      {});
}

void DialogsTest::accountChecks() {
  QFETCH(int, mode);
  QFETCH(UserEdit, edit);
  QFETCH(QString, message);
  ServiceTree tree;
  ServiceTree::WriteGb(
      tree.Users() / "admin.xml",
      "<user username=\"admin\" password=\"x\" description=\"\" instances=\"\" >\n</user>");
  ServiceTree::WriteGb(tree.Users() / "users.ini", "admin.xml");
  TUserInfoCollection users;
  QVERIFY(users.Load(tree.Users()));
  TInstanceCollection instances;
  TUserInfo user;
  TUserInfoDialogHandler handler(user, DialogMode(mode), users, instances);
  UserFields f;
  f.userName = "李四";
  f.password = f.passwordConfirm = "pw";
  edit(f);
  const auto check = handler.Confirm(f);
  QCOMPARE(check.message, message);
  QCOMPARE(check.ok, message.isEmpty());
}

void DialogsTest::accountKeepsOrReplacesThePassword() {
  TUserInfoCollection users;
  TInstanceCollection instances;
  TUserInfo user;
  user.userName = "admin";
  user.password = "$argon2id$stored";
  TUserInfoDialogHandler handler(user, DialogMode::kEdit, users, instances);
  // Open leaves both password fields empty instead of showing the stored value.
  UserFields f = handler.Open();
  QVERIFY(f.password.isEmpty());
  QVERIFY(f.passwordConfirm.isEmpty());
  QVERIFY(handler.Confirm(f).ok);
  // Confirming with empty fields leaves the stored string unchanged.
  QCOMPARE(user.password, std::string("$argon2id$stored"));
  f.password = f.passwordConfirm = "neu";
  QVERIFY(handler.Confirm(f).ok);
  // A new password is taken as typed; the file written by Save holds it in argon2id form, as the
  // next test shows.
  QCOMPARE(user.password, std::string("neu"));
}

void DialogsTest::accountFileBytes() {
  ServiceTree tree;
  TUserInfo user;
  user.userName = "张三";
  user.password = "secret";
  user.description = "备注";
  user.instances = {"demo", "pg"};
  QVERIFY(user.Save(tree.Users()));
  const std::string bytes = ServiceTree::ReadBytes(tree.Users() / "张三.xml");
  const std::string text = Gb18030ToUtf8(bytes);
  QVERIFY(bytes.find(Utf8ToGb18030("username=\"张三\"")) != std::string::npos);
  // The file starts with the argon2id form of the password, never the plain text, yet
  // CheckPassword still accepts the plain one.
  QVERIFY(text.rfind("<user username=\"张三\" password=\"$argon2id$", 0) == 0);
  const std::string tail = "\" description=\"备注\" instances=\"demo;pg\" >\r\n</user>\r\n";
  // Only the part after the hash is compared, since the test does not fix the hash text.
  QCOMPARE(text.substr(text.size() - tail.size()), tail);
  QVERIFY(user.CheckPassword("secret"));
}

void DialogsTest::accountDialogTicksInstancesWithoutCase() {
  ServiceTree tree;
  tree.WriteInstance("demo");
  tree.WriteInstance("pg");
  ServiceTree::WriteGb(tree.Instances() / "instance.ini", "demo.xml\npg.xml");
  TInstanceCollection instances;
  QVERIFY(instances.Load(tree.Instances()));
  TUserInfoCollection users;
  TUserInfo user;
  user.userName = "u";
  user.password = "$argon2id$x";
  // "PG" must tick the loaded "pg"; "gone" names no loaded instance and is not listed.
  user.instances = {"PG", "gone"};
  PromptRecorder prompts;
  TUserInfoDialog dialog(user, DialogMode::kEdit, users, instances);
  UserFields f = dialog.Fields();
  QCOMPARE(f.instances, (QStringList{"demo", "pg"}));
  // Ticks follow the listed instances in order, so only the second one, pg, is ticked.
  QCOMPARE(f.ticked, (QList<bool>{false, true}));
  f.ticked = {true, true};
  dialog.SetFields(f);
  dialog.OkClick();
  QVERIFY(prompts.messages.isEmpty());
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  // Saving stores the loaded spellings: "PG" becomes "pg" and "gone" is dropped.
  QCOMPARE(user.instances, (std::vector<std::string>{"demo", "pg"}));
}

void DialogsTest::tableChecks() {
  TabFields f = TTabDialogHandler::NewFields();
  // A new table gets a 14-character id.
  QCOMPARE(f.tabId.size(), 14);
  QCOMPARE(TTabDialogHandler::Check(f), std::optional<QString>(QStringLiteral("表名不能为空!")));
  f.tableName = "orders";
  // Double quotes are allowed in the command, unlike in the link fields below.
  f.command = "select \"a\" from t";
  QCOMPARE(TTabDialogHandler::Check(f), std::nullopt);
  f.linkFields = "id\"";
  QCOMPARE(TTabDialogHandler::Check(f),
           std::optional<QString>(QStringLiteral("主表关联字段不能包含字符: \"")));
}

void DialogsTest::schemeEditsActOnACopy() {
  TInstance instance;
  instance.name = "demo";
  TSln& sln = instance.schemes.Add();
  sln.slnId = "s1";
  sln.AddTab().tableName = "t1";

  // The scheme dialog edits a copy; the original changes only when it is taken over.
  TSlnDialogHandler handler(sln);
  // The handler works on a copy, so adding t2 and removing the first tab leave sln with its single
  // t1 tab.
  handler.AddTab({"t2code", "t2", "root", "", "", "select 1", ""});
  handler.RemoveTab(0);
  QCOMPARE(sln.TabCount(), 1);
  QCOMPARE(sln.Tab(0)->tableName, std::string("t1"));
  SlnFields fields = handler.Fields();
  fields.note = "说明";
  // Take builds the edited scheme from the fields, and the note becomes the caption.
  sln = std::move(*handler.Take(fields));
  QCOMPARE(sln.TabCount(), 1);
  QCOMPARE(sln.Tab(0)->tableName, std::string("t2"));
  QCOMPARE(sln.caption, std::string("说明"));

  // The instance dialog works on a copy of the instance: a cancelled dialog's scheme
  // edits go with the copy.
  auto copy = CopyInstance(instance);
  // Removing a scheme from the copy leaves the original's scheme in place.
  copy->schemes.Remove(0);
  QCOMPARE(instance.schemes.Count(), 1);
  QCOMPARE(copy->schemes.Count(), 0);
}

void DialogsTest::schemeFileBytes() {
  ServiceTree tree;
  TSlnCollection schemes;
  TSlnDialogHandler handler;
  // A new scheme also gets a 14-character id.
  QCOMPARE(handler.Fields().slnId.size(), 14);
  // The command holds CR LF, <, >, double quotes and single quotes to show how each is encoded in
  // the file.
  handler.AddTab({"t1", "orders", "root", "主表", "",
                  "select *\r\nfrom t where a<1 and b>2 and c=\"x\" and d=''", ""});
  SlnFields fields = handler.Fields();
  fields.mainTabId = "t1";
  fields.note = "说明";
  auto sln = handler.Take(fields);
  // A fixed id makes the expected file text exact.
  sln->slnId = "20260101000000";
  schemes.Add(std::move(sln));
  QVERIFY(schemes.SaveToFile(tree.Instances() / "demo_sln.xml"));
  // In the file, CR LF becomes &nsp;&nsp;, < and > become &lt; and &gt;, a double quote becomes
  // &quote;, and each single quote is doubled.
  const std::string expected =
      "<slncollection>\r\n"
      "<sln slnid=\"20260101000000\" caption=\"说明\" maintabid=\"t1\" >\r\n"
      "<tab  caption=\"主表\" parenttabid=\"root\" TabId=\"t1\" TableName=\"orders\" "
      "linkfields=\"\" commandtext=\"select *&nsp;&nsp;from t where a&lt;1 and b&gt;2 and "
      "c=&quote;x&quote; and d=''''\" sftabid=\"\" ></tab>\r\n"
      "</sln>\r\n"
      "\r\n"
      "</slncollection>\r\n";
  // ReadGb converts the file back to UTF-8 and keeps CR LF, so the text compares directly.
  QCOMPARE(ServiceTree::ReadGb(tree.Instances() / "demo_sln.xml"), expected);
  struct stat st {};
  QCOMPARE(::stat((tree.Instances() / "demo_sln.xml").c_str(), &st), 0);
  // Loading the file must undo every encoding and give back the original command.
  QCOMPARE(st.st_mode & 0777, 0600u);  // its commands name the database's tables
  TSlnCollection loaded;
  QVERIFY(loaded.LoadFromFile(tree.Instances() / "demo_sln.xml"));
  QCOMPARE(loaded.Sln(0)->Tab(0)->commandText,
           std::string("select *\r\nfrom t where a<1 and b>2 and c=\"x\" and d=''"));
}

QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
