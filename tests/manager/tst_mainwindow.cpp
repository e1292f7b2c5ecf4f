// The main window's wiring, table by table: menu titles and items, the tool bar's
// order, the tree's pop-up menu, shortcuts, the controls disabled at start, every
// control firing its command, the user page, a click on the selected node and the
// console's one line per slot text.
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

#include "ManagerFixture.h"
#include "manager/core/QBFramework.h"
#include "manager/core/ServiceCtrl.h"
#include "manager/ui/FrmDocServerMgr.h"
#include "serverconf/SharedMemoryClient.h"

using namespace scr;
using namespace scr::test;

namespace {

// Item texts of a menu or tool bar, "-" for a separator.
QStringList Texts(const QList<QAction*>& actions) {
  // Separators become "-" so the expected lists in layout_data can show where each separator
  // falls. Any other action gives its exact text, including the "(&F)" style markers and the
  // trailing space some menu titles carry.
  QStringList texts;
  for (const QAction* action : actions) texts << (action->isSeparator() ? "-" : action->text());
  return texts;
}

// A demo tree with one instance and one account, and the window on it.
struct WindowHarness {
  // The constructor writes the instance, the account and both .ini lists into this tree before the
  // window is built. The window is therefore constructed on a tree that already holds them.
  ServiceTree tree;
  // Each FakeServiceControl the factory makes receives this same shared state. A test can set
  // running before Ready() and afterwards read the actions the window sent.
  std::shared_ptr<FakeServiceState> state = std::make_shared<FakeServiceState>();
  // The tests read the questions and messages gathered here. Members are destroyed in reverse
  // order, so window goes first, then prompts, state and tree outlive it.
  PromptRecorder prompts;
  std::unique_ptr<TFrmDocServerMgr> window;

  WindowHarness() {
    tree.WriteInstance("demo");
    // Each .ini list names the file that follows it: instance.ini lists demo.xml, and users.ini
    // lists the single account file 张三.xml.
    ServiceTree::WriteGb(tree.Instances() / "instance.ini", "demo.xml");
    ServiceTree::WriteGb(tree.Users() / "张三.xml",
                         "<user username=\"张三\" password=\"x\" description=\"\" "
                         "instances=\"demo\" >\n</user>");
    ServiceTree::WriteGb(tree.Users() / "users.ini", "张三.xml");
    // The factory lambda captures this copy of the shared_ptr by value, so every control it
    // creates later points at the same FakeServiceState.
    auto shared = state;
    window = std::make_unique<TFrmDocServerMgr>(
        tree.ServicePath(), std::make_unique<TServiceCtrl>([shared] {
          return std::make_unique<FakeServiceControl>(shared);
        }),
        FrameworkTimings{10, 10, 200, 20});
    // The window is shown so that the "closed" rows of controlsFireTheirCommands can check
    // isVisible() turning false after the exit commands.
    window->show();
  }
  bool Ready() {
    // qWaitFor processes events until the instance list has exactly one row (the demo instance) or
    // its default timeout runs out. It returns false on timeout, and callers wrap it in QVERIFY.
    return QTest::qWaitFor([&] { return window->InstanceList()->topLevelItemCount() == 1; });
  }
  // The path is "root" or "root/child", matched on column 0 text. Only two levels are searched,
  // and any further parts are ignored. With no match it returns nullptr, for example "用户信息/李四".
  QTreeWidgetItem* Node(const QString& path) const {
    QTreeWidget* tree = window->TreeMain();
    const QStringList parts = path.split('/');
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      QTreeWidgetItem* root = tree->topLevelItem(i);
      if (root->text(0) != parts[0]) continue;
      if (parts.size() == 1) return root;
      for (int c = 0; c < root->childCount(); ++c)
        if (root->child(c)->text(0) == parts[1]) return root->child(c);
    }
    return nullptr;
  }
  // "menu:<title>/<item>", "toolbar:<item>" or "popup:<item>".
  QAction* Control(const QString& where) const {
    // section(':', 1) keeps everything after the first colon. For example "menu:系统(&F) /启动服务器"
    // gives kind "menu" and rest "系统(&F) /启动服务器".
    const QString kind = where.section(':', 0, 0);
    const QString rest = where.section(':', 1);
    QList<QAction*> actions;
    QString text = rest;
    if (kind == "toolbar") {
      actions = window->findChild<QToolBar*>("mainToolBar")->actions();
    } else if (kind == "popup") {
      actions = window->TreePopup()->actions();
    } else {
      // The menu title is compared with the text before the first '/', trailing space included. If
      // no title matches, actions stays empty and the lookup returns nullptr.
      for (QAction* menu : window->menuBar()->actions())
        if (menu->text() == rest.section('/', 0, 0)) actions = menu->menu()->actions();
      // For "系统(&F) /启动服务器" the item text searched for is "启动服务器".
      text = rest.section('/', 1);
    }
    for (QAction* action : actions)
      if (action->text() == text) return action;
    // Most callers QVERIFY the result. controlsDisabledAtStart calls isEnabled() on it directly,
    // so every name in its lists must match an existing control exactly.
    return nullptr;
  }
};

// Closes the modal dialogs a command opens, noting their captions.
class ModalCloser : public QObject {
 public:
  ModalCloser() {
    // While a command's dialog runs its own modal loop, this timer keeps firing. It records the
    // active modal QDialog's title and rejects it, which lets trigger() return. Modal widgets that
    // are not QDialogs are left alone.
    connect(&timer_, &QTimer::timeout, this, [this] {
      if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        captions << modal->windowTitle();
        modal->reject();
      }
    });
    // The timer runs from construction until the closer is destroyed. A closer made just before
    // trigger() therefore only sees dialogs opened by that command.
    timer_.start(10);
  }
  QStringList captions;

 private:
  QTimer timer_;
};

}  // namespace

// Every test function builds its own WindowHarness, with a fresh service tree, fake state and
// window, so nothing carries over between tests or data rows.
class MainWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void layout_data();
  void layout();
  void shortcuts_data();
  void shortcuts();
  void controlsDisabledAtStart();
  void controlsFireTheirCommands_data();
  void controlsFireTheirCommands();
  void userNodeShowsTheUserPage();
  void clickOnTheSelectedNodeRebuildsTheLists();
  void slotTextWithLineBreaksIsOneConsoleLine();
};

// "where" is "menubar", "toolbar", "popup" or a menu title written exactly as shown, trailing
// space included. "items" lists the expected texts in order.
void MainWindowTest::layout_data() {
  QTest::addColumn<QString>("where");
  QTest::addColumn<QStringList>("items");
  QTest::newRow("menu bar") << "menubar"
                            << QStringList{"系统(&F) ", "安全(&U) ", "参数(&P) ", "帮助(&H)"};
  QTest::newRow("系统") << "系统(&F) " << QStringList{"启动服务器", "停止服务器", "-", "退出"};
  QTest::newRow("安全") << "安全(&U) " << QStringList{"添加用户", "编辑用户", "删除用户"};
  QTest::newRow("参数") << "参数(&P) " << QStringList{"服务器参数设定"};
  QTest::newRow("帮助") << "帮助(&H)" << QStringList{"打开帮助文档", "-", "关于数据服务器..."};
  QTest::newRow("tool bar") << "toolbar" << QStringList{"停止服务", "启动服务", "-", "新增实例",
                                                        "修改实例", "删除实例", "-", "添加用户",
                                                        "删除用户", "编辑用户", "-", "退出"};
  QTest::newRow("pop-up") << "popup" << QStringList{"新增实例", "编辑实例", "删除实例", "-",
                                                    "添加用户", "编辑用户", "删除用户"};
}

void MainWindowTest::layout() {
  QFETCH(QString, where);
  QFETCH(QStringList, items);
  WindowHarness h;
  QList<QAction*> actions;
  if (where == "menubar") {
    actions = h.window->menuBar()->actions();
  } else if (where == "toolbar") {
    actions = h.window->findChild<QToolBar*>("mainToolBar")->actions();
  } else if (where == "popup") {
    actions = h.window->TreePopup()->actions();
  } else {
    // Any other "where" is taken as a menu title. A title that matches nothing leaves actions
    // empty, so the comparison fails.
    for (QAction* menu : h.window->menuBar()->actions())
      if (menu->text() == where) actions = menu->menu()->actions();
  }
  QCOMPARE(Texts(actions), items);
}

void MainWindowTest::shortcuts_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<QKeySequence>("keys");
  // The expected sequences are parsed from portable text, so the comparison does not depend on how
  // the platform spells key names.
  QTest::newRow("启动服务器") << "menu:系统(&F) /启动服务器" << QKeySequence("Ctrl+Shift+F5");
  QTest::newRow("退出") << "menu:系统(&F) /退出" << QKeySequence("Ctrl+X");
  QTest::newRow("服务器参数设定") << "menu:参数(&P) /服务器参数设定" << QKeySequence("Ctrl+P");
  QTest::newRow("关于") << "menu:帮助(&H)/关于数据服务器..." << QKeySequence("Ctrl+A");
  QTest::newRow("新增实例") << "popup:新增实例" << QKeySequence("Ctrl+Alt+A");
}

void MainWindowTest::shortcuts() {
  QFETCH(QString, control);
  QFETCH(QKeySequence, keys);
  WindowHarness h;
  // The harness is not waited on with Ready(). The shortcuts must already be set once the window's
  // constructor has returned.
  QAction* action = h.Control(control);
  QVERIFY(action);
  QCOMPARE(action->shortcut(), keys);
}

void MainWindowTest::controlsDisabledAtStart() {
  WindowHarness h;
  // Enabled states are checked only after the instance list is filled, with no tree node selected
  // and state->running left at its default.
  QVERIFY(h.Ready());
  const QStringList disabled{"menu:系统(&F) /停止服务器",
                             "menu:安全(&U) /编辑用户",
                             "menu:安全(&U) /删除用户",
                             "toolbar:停止服务",
                             "toolbar:删除用户",
                             "toolbar:编辑用户",
                             "popup:编辑用户",
                             "popup:删除用户"};
  const QStringList enabled{"menu:系统(&F) /启动服务器", "menu:安全(&U) /添加用户",
                            "toolbar:启动服务",          "toolbar:新增实例",
                            "toolbar:修改实例",          "toolbar:删除实例",
                            "toolbar:添加用户",          "popup:新增实例"};
  for (const QString& control : disabled)
    QVERIFY2(!h.Control(control)->isEnabled(), qPrintable(control));
  for (const QString& control : enabled)
    QVERIFY2(h.Control(control)->isEnabled(), qPrintable(control));
}

void MainWindowTest::controlsFireTheirCommands_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<QString>("node");  // selected first, or empty
  QTest::addColumn<bool>("running");
  // "action N", "dialog <caption>", "question <text>", "message <start>" or "closed"
  QTest::addColumn<QString>("effect");
  // The same command is reached from tool bar, menu and pop-up, and each of those rows expects the
  // same effect. Commands acting on an instance or user select that node first.
  const struct {
    const char* control;
    const char* node;
    bool running;
    const char* effect;
  } rows[] = {
      {"toolbar:启动服务", "", false, "action 1"},
      {"menu:系统(&F) /启动服务器", "", false, "action 1"},
      {"toolbar:停止服务", "", true, "action 4"},
      {"menu:系统(&F) /停止服务器", "", true, "action 4"},
      {"toolbar:新增实例", "", false, "dialog 数据库实例定义"},
      {"popup:新增实例", "", false, "dialog 数据库实例定义"},
      {"toolbar:修改实例", "数据库实例/demo", false, "dialog 数据库实例定义"},
      {"popup:编辑实例", "数据库实例/demo", false, "dialog 数据库实例定义"},
      {"toolbar:删除实例", "数据库实例/demo", false, "question 确定删除实例<demo>?"},
      {"popup:删除实例", "数据库实例/demo", false, "question 确定删除实例<demo>?"},
      {"toolbar:添加用户", "", false, "dialog 用户信息对话框"},
      {"menu:安全(&U) /添加用户", "", false, "dialog 用户信息对话框"},
      {"popup:添加用户", "", false, "dialog 用户信息对话框"},
      {"toolbar:编辑用户", "用户信息/张三", false, "dialog 用户信息对话框"},
      {"menu:安全(&U) /编辑用户", "用户信息/张三", false, "dialog 用户信息对话框"},
      {"popup:编辑用户", "用户信息/张三", false, "dialog 用户信息对话框"},
      {"toolbar:删除用户", "用户信息/张三", false, "question 确定删除用户<张三>?"},
      {"menu:安全(&U) /删除用户", "用户信息/张三", false, "question 确定删除用户<张三>?"},
      {"popup:删除用户", "用户信息/张三", false, "question 确定删除用户<张三>?"},
      {"menu:参数(&P) /服务器参数设定", "", false, "dialog 参数设置"},
      {"menu:帮助(&H)/打开帮助文档", "", false, "message 找不到帮助文档: "},
      {"menu:帮助(&H)/关于数据服务器...", "", false, "dialog 关于 数据服务管理工具"},
      {"toolbar:退出", "", false, "closed"},
      {"menu:系统(&F) /退出", "", false, "closed"},
  };
  // newRow is named after row.control, so each control string appears only once in the table.
  for (const auto& row : rows)
    QTest::newRow(row.control) << QString::fromUtf8(row.control) << QString::fromUtf8(row.node)
                               << row.running << QString::fromUtf8(row.effect);
}

void MainWindowTest::controlsFireTheirCommands() {
  QFETCH(QString, control);
  QFETCH(QString, node);
  QFETCH(bool, running);
  QFETCH(QString, effect);
  WindowHarness h;
  // running is set before the harness becomes ready. QTRY_COMPARE then waits until the framework
  // reports the same value, so the start and stop controls have their matching enabled state.
  h.state->running = running;
  QVERIFY(h.Ready());
  TQBFramework& f = h.window->Framework();
  QTRY_COMPARE(f.ServiceRunning(), running);
  if (!node.isEmpty()) {
    QTreeWidgetItem* item = h.Node(node);
    QVERIFY(item);
    h.window->TreeMain()->setCurrentItem(item);
  }
  QAction* action = h.Control(control);
  QVERIFY(action);
  QVERIFY(action->isEnabled());
  // The closer is made just before trigger(), so closer.captions holds only the dialogs this
  // command opened.
  ModalCloser closer;
  action->trigger();
  // All effect checks run after f.WaitForIdle() returns.
  f.WaitForIdle();
  const QString kind = effect.section(' ', 0, 0);
  const QString what = effect.section(' ', 1);
  if (kind == "action") {
    // "action N" expects exactly one recorded action, numbered N. Two actions, or none, fail the
    // comparison.
    QCOMPARE(h.state->actions, std::vector<int>{what.toInt()});
  } else if (kind == "dialog") {
    QCOMPARE(closer.captions, QStringList{what});
  } else if (kind == "question") {
    QCOMPARE(h.prompts.questions, QStringList{what});
  } else if (kind == "message") {
    QCOMPARE(h.prompts.messages.size(), 1);
    QVERIFY2(h.prompts.messages[0].startsWith(what), qPrintable(h.prompts.messages[0]));
  } else {
    // Any other effect text is the "closed" case: the exit commands must hide the window.
    QVERIFY(!h.window->isVisible());
  }
}

void MainWindowTest::userNodeShowsTheUserPage() {
  WindowHarness h;
  QVERIFY(h.Ready());
  // Tab 1 is hidden while the user page has not been shown.
  QVERIFY(!h.window->Pages()->isTabVisible(1));
  for (const char* node : {"用户信息", "用户信息/张三"}) {
    // The 数据库实例 root is selected first in each pass, so selecting the user node is always a change
    // of current item. This applies to both the user root and a single user.
    h.window->TreeMain()->setCurrentItem(h.Node("数据库实例"));
    h.window->TreeMain()->setCurrentItem(h.Node(QString::fromUtf8(node)));
    QCOMPARE(h.window->Pages()->currentWidget(), h.window->UserList());
    QCOMPARE(h.window->UserList()->topLevelItemCount(), 1);
    // Column 1 of the user list holds the user name read from the account file.
    QCOMPARE(h.window->UserList()->topLevelItem(0)->text(1), QStringLiteral("张三"));
  }
}

void MainWindowTest::clickOnTheSelectedNodeRebuildsTheLists() {
  WindowHarness h;
  QVERIFY(h.Ready());
  QTreeWidget* tree = h.window->TreeMain();
  QTreeWidgetItem* root = h.Node("数据库实例");
  tree->setCurrentItem(root);
  // An instance made behind the lists' back shows after a click on the same node.
  auto extra = std::make_unique<TInstance>();
  extra->name = "extra";
  // The instance is added straight to the framework's collection, bypassing the window. The list
  // therefore still shows one row until the click.
  h.window->Framework().Instances().Add(std::move(extra));
  QCOMPARE(h.window->InstanceList()->topLevelItemCount(), 1);
  // The click lands on the centre of the root that is already current. Because the current item
  // does not change, the second row can only come from handling the click itself.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(root).center());
  QCOMPARE(tree->currentItem(), root);
  QCOMPARE(h.window->InstanceList()->topLevelItemCount(), 2);
}

void MainWindowTest::slotTextWithLineBreaksIsOneConsoleLine() {
  WindowHarness h;
  h.state->running = true;
  QVERIFY(h.Ready());
  TQBFramework& f = h.window->Framework();
  // OpenExisting needs the console slot to exist. The test waits for the message timer to run,
  // with the fake service started, before opening it.
  QTRY_VERIFY(f.MessageTimerActive());
  TSharedMemoryClient slot;
  QVERIFY(slot.OpenExisting(f.SlotNames().Console()));
  // CR LF and a bare LF both sit inside one text. It must become a single console line, stored
  // unchanged, as the final comparison shows.
  slot.WriteText("first\r\nsecond\nthird");
  QTRY_COMPARE(f.Console().Count(), 1);
  // Writing again waits until the slot is free, so "next" does not overwrite the first text before
  // the window has read it.
  QTRY_VERIFY(slot.IsFree());
  slot.WriteText("next");
  QTRY_COMPARE(f.Console().Count(), 2);
  // The widget's block count matching the console's count shows the widget did not split the first
  // text at its line breaks.
  QCOMPARE(h.window->Console()->blockCount(), f.Console().Count());
  QCOMPARE(f.Console().Line(0), QStringLiteral("first\r\nsecond\nthird"));
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
