// Bookmark commands and dialogs: adding with its checks, groups, deleting the
// bookmark picked, updating, and the 书签 menu.
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

#include "tests/workbench_ui/ModalHelper.h"
#include "tests/workbench_ui/RecordingDesktopFace.h"
#include "workbench/ui/BookGroupDialog.h"
#include "workbench/ui/BookMarkDialog.h"
#include "workbench/ui/BookmarkActions.h"
#include "workbench/ui/GroupTreeBox.h"
#include "workbench/ui/StudioTools.h"

namespace fs = std::filesystem;
using namespace scr;
using test::OnModal;

class TstBookmarks : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  // Each test shares one temporary directory for the whole run, so init clears its bookmarks
  // folder rather than relying on a fresh directory.
  fs::path root() const { return fs::path(dir.path().toStdString()); }
  std::unique_ptr<TWorkbenchFolders> folders;
  std::unique_ptr<TBookMarkHandler> handler;
  std::unique_ptr<test::TRecordingDesktopFace> face;
  std::unique_ptr<QWidget> window;
  // actions and menu are children of window, so replacing window in init also deletes the previous
  // test's actions and menu.
  TBookmarkActions* actions = nullptr;
  QMenu* menu = nullptr;

  // If no push button has that object name, QVERIFY records a failure and returns from this helper
  // without clicking; the calling test goes on but has already failed.
  static void Click(QWidget* dialog, const char* button) {
    QVERIFY(dialog->findChild<QPushButton*>(button));
    dialog->findChild<QPushButton*>(button)->click();
  }
  // Flattens a menu depth first, indenting submenu entries by two more spaces at each level;
  // separators appear as empty strings. For example, group 客户 holding bookmark 订单查询 yields "客户", "
  // 订单查询".
  QStringList MenuTexts(QMenu* m, const QString& indent = {}) {
    QStringList out;
    for (QAction* a : m->actions()) {
      out << indent + a->text();
      if (a->menu()) out << MenuTexts(a->menu(), indent + "  ");
    }
    return out;
  }
  // Adds a bookmark through the handler, bypassing the dialogs. Both files share one stamp from
  // NewFileStamp. The script quotes the name, so Add("b") stores "select 'b'", which the update
  // test compares against.
  TBookMarkPtr Add(const QString& name, const std::string& group = {}) {
    auto bookmark = std::make_shared<TBookMark>();
    bookmark->name = name.toStdString();
    const std::string stamp = handler->NewFileStamp();
    bookmark->scriptFile = stamp + ".script";
    bookmark->settingsFile = stamp + ".rpt";
    bookmark->groupId = group;
    bookmark->script = "select '" + bookmark->name + "'";
    handler->AddBookmark(bookmark);
    return bookmark;
  }

 private slots:
  // Removes the bookmarks folder before Load, so bookmarks from earlier tests never appear. The
  // fixed 添加到书签 entry and the separator go in before SetMenu; every menu comparison expects them
  // as the first two texts.
  void init() {
    fs::remove_all(root() / "bookmarks");
    folders = std::make_unique<TWorkbenchFolders>(root(), root() / "user");
    handler = std::make_unique<TBookMarkHandler>(root() / "bookmarks", *folders);
    handler->Load();
    face = std::make_unique<test::TRecordingDesktopFace>();
    window = std::make_unique<QWidget>();
    actions = new TBookmarkActions(*handler, *face, window.get());
    menu = new QMenu("书签", window.get());
    menu->addAction("添加到书签");
    menu->addSeparator();
    actions->SetMenu(menu);
  }

  // No OnModal handler is set: a whitespace-only script must be refused with a message before any
  // dialog opens.
  void blankScriptIsNotAdded() {
    QVERIFY(!actions->AddBookmark("  \n "));
    QCOMPARE(face->messages, QStringList{"添加到书签之前，请先输入查询脚本!"});
  }

  void addAsksForANameThenSavesIntoTheChosenGroup() {
    handler->AddGroup({"20240101000000", "客户", ""});
    // The handler is registered before AddBookmark because AddBookmark blocks while the modal
    // dialog runs.
    OnModal([this](QWidget* modal) {
      auto* dialog = qobject_cast<TBookMarkDialog*>(modal);
      QVERIFY(dialog);
      QCOMPARE(dialog->windowTitle(), QString("书签对话框"));
      Click(dialog, "btnOk");  // empty name: the dialog stays
      QCOMPARE(face->messages, QStringList{"请输入书签的名称!"});
      QVERIFY(dialog->isVisible());
      dialog->NameBox()->setText("订单查询");
      dialog->GroupBox()->SelectGroup("20240101000000");
      Click(dialog, "btnOk");
    });
    // The leading and trailing spaces are trimmed from the stored script, as the next comparison
    // shows.
    const TBookMarkPtr added = actions->AddBookmark("  select * from 订单  ");
    QVERIFY(added);
    QCOMPARE(added->script, std::string("select * from 订单"));
    QCOMPARE(added->groupId, std::string("20240101000000"));
    QVERIFY(fs::exists(root() / "bookmarks" / added->scriptFile));
    QVERIFY(fs::exists(root() / "bookmarks" / added->settingsFile));
    // The chosen group becomes a submenu with the new bookmark indented beneath it.
    QCOMPARE(MenuTexts(menu), (QStringList{"添加到书签", "", "客户", "  订单查询"}));
  }

  void groupDialogChecksAndAddsAGroup() {
    handler->AddGroup({"20240101000000", "客户", ""});
    OnModal([this](QWidget* modal) {
      auto* dialog = qobject_cast<TBookMarkDialog*>(modal);
      QVERIFY(dialog);
      // The inner handler has to be waiting before btnAddGroup is clicked, because the group
      // dialog opens modally from inside the bookmark dialog.
      OnModal([this](QWidget* inner) {
        auto* groupDialog = qobject_cast<TBookGroupDialog*>(inner);
        QVERIFY(groupDialog);
        QCOMPARE(groupDialog->windowTitle(), QString("标签分组对话框"));
        // The first OK, with an empty name, and the second, with a name containing a double quote,
        // each leave a message and keep the dialog open. Only the third OK, with a valid name and
        // a parent, closes it.
        Click(groupDialog, "btnOk");
        groupDialog->NameBox()->setText("a\"b");
        Click(groupDialog, "btnOk");
        QVERIFY(groupDialog->isVisible());
        groupDialog->NameBox()->setText("月报");
        groupDialog->GroupBox()->SelectGroup("20240101000000");
        Click(groupDialog, "btnOk");
      });
      Click(dialog, "btnAddGroup");
      QCOMPARE(dialog->GroupBox()->count(), 3);  // none, 客户, 月报 below it
      QCOMPARE(dialog->GroupBox()->itemText(2), QString("    月报"));
      Click(dialog, "btnCancel");
    });
    actions->ManageBookmarks();
    QCOMPARE(face->messages, (QStringList{"分组名称不能为空!", "分组名称不能包含双引号!"}));
    QCOMPARE(handler->Groups().size(), size_t(2));
    // The new group is stored second, with 客户 as its parent.
    QCOMPARE(handler->Groups()[1].parentId, std::string("20240101000000"));
    QCOMPARE(MenuTexts(menu).mid(2), (QStringList{"客户", "  月报"}));
  }

  void deletingActsOnThePickedBookmark() {
    // Two bookmarks share one name, so the test can show that deletion removes the picked object
    // and not every bookmark with that name.
    Add("dup");
    const TBookMarkPtr second = Add("dup");
    Add("other");
    // Answers are used in order by the two delete questions: the first is no, the second is yes.
    face->answers = {false, true};
    OnModal([this, second](QWidget* modal) {
      auto* dialog = qobject_cast<TBookMarkDialog*>(modal);
      QVERIFY(dialog);
      QCOMPARE(dialog->PickList()->actions().size(), 3);
      dialog->PickList()->actions()[1]->trigger();  // the second "dup"
      QCOMPARE(dialog->NameBox()->text(), QString("dup"));
      Click(dialog, "btnDelete");  // answered no
      QCOMPARE(handler->Bookmarks().size(), size_t(3));
      Click(dialog, "btnDelete");
      QCOMPARE(dialog->NameBox()->text(), QString());
      // After a deletion the name box is cleared and the pick list loses one entry.
      QCOMPARE(dialog->PickList()->actions().size(), 2);
      Click(dialog, "btnOk");  // an empty name keeps the dialog: close it instead
      dialog->reject();
    });
    actions->ManageBookmarks();
    QCOMPARE(face->questions, (QStringList{"是否真的删除该书签?", "是否真的删除该书签?"}));
    QCOMPARE(handler->Bookmarks().size(), size_t(2));
    // The removed bookmark is exactly the second pointer; the first "dup" stays.
    QVERIFY(std::find(handler->Bookmarks().begin(), handler->Bookmarks().end(), second) ==
            handler->Bookmarks().end());
  }

  void menuIsRebuiltWithoutDuplicatesAndItemsOpenTheirOwnBookmark() {
    const TBookMarkPtr first = Add("dup");
    const TBookMarkPtr second = Add("dup");
    // Rebuilding three times must not pile up entries: after the two fixed entries, exactly the
    // two bookmarks remain.
    for (int i = 0; i < 3; ++i) actions->RebuildMenu();
    QCOMPARE(MenuTexts(menu), (QStringList{"添加到书签", "", "dup", "dup"}));
    QList<TBookMarkPtr> chosen;
    connect(actions, &TBookmarkActions::BookmarkChosen, this,
            [&](TBookMarkPtr bookmark) { chosen << bookmark; });
    // Entries 2 and 3 come after the fixed entry and the separator. Each emits its own bookmark
    // pointer, even though the two names are equal.
    menu->actions()[2]->trigger();
    menu->actions()[3]->trigger();
    QCOMPARE(chosen, (QList<TBookMarkPtr>{first, second}));
  }

  void updateNeedsALoadedBookmarkAndConsent() {
    const TBookMarkPtr bookmark = Add("b");
    // A null bookmark is refused with a message and no question. The declined question then leaves
    // the script untouched. The third call asks again with no queued answer left, and the script
    // is replaced.
    QVERIFY(!actions->UpdateBookmark(nullptr, "x"));
    face->answers = {false};
    QVERIFY(!actions->UpdateBookmark(bookmark, "select 2"));
    QCOMPARE(bookmark->script, std::string("select 'b'"));
    QVERIFY(actions->UpdateBookmark(bookmark, "select 2"));
    QCOMPARE(bookmark->script, std::string("select 2"));
    QCOMPARE(face->messages, QStringList{"书签信息为空，不能进行更新!"});
    QCOMPARE(face->questions.size(), 2);
    QCOMPARE(face->questions[0], QString("更新将覆盖书签的脚本，确认更新脚本至书签?"));
  }

  void savedTableSettingsGoIntoTheBookmarksSettingsFile() {
    // Points the shared folders at the temporary root, so the tools' own bookmark store reads the
    // folder that Add wrote to.
    TWorkbenchFolders::Instance().SetHome(root());
    Add("b");
    TStudioTools tools(*face, window.get());
    const TBookMarkPtr loaded = tools.Bookmarks().FindBookmark("b");
    QVERIFY(loaded);
    std::shared_ptr<TReportDefine> stored = loaded->settings;
    TReportDefine working;
    // Pairs the stored settings with a working copy and a saver bound to this bookmark, so saving
    // writes that bookmark's settings file.
    TTabDisplaySettings tab{stored, working, tools.BookmarkSettingsSaver(loaded)};
    TReportFieldSet field;
    field.fieldname = "金额";
    field.sumtype = kFooterSum;
    tab.working.fieldSets.Add(field);
    // Widths map field names to pixels. Reloading the file proves that both the width of 80 and
    // the footer sum type were written.
    QVERIFY(tools.SaveFieldSettings(tab, {{"金额", 80}}));
    TReportDefine written;
    QVERIFY(written.LoadFromFile(root() / "bookmarks" / loaded->settingsFile));
    QCOMPARE(written.FindFieldSet("金额")->dispwidth, 80);
    QCOMPARE(written.FindFieldSet("金额")->sumtype, int(kFooterSum));
  }
};

QTEST_MAIN(TstBookmarks)
#include "tst_Bookmarks.moc"
