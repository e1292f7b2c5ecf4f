// The workbench against a real data service, on SQLite and on PostgreSQL: connect
// and log on, queries of every kind, documents up and down, cancelling a long
// query, disconnecting, and a million rows.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "Screenshot.h"
#include "StageCases.h"
#include "StudioStage.h"
#include "platform/TcpSocket.h"
#include "workbench/core/ExportFormat.h"
#include "workbench/core/GroupedGridModel.h"
#include "workbench/core/StudioConfig.h"
#include "workbench/core/WorkbenchFolders.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/ui/AboutBox.h"
#include "workbench/ui/BookMarkDialog.h"
#include "workbench/ui/ConfigDialog.h"
#include "workbench/ui/ConnectDialog.h"
#include "workbench/ui/FieldSetDialog.h"
#include "workbench/ui/FooterBar.h"
#include "workbench/ui/FrmStudioMain.h"
#include "workbench/ui/GetFileDialog.h"
#include "workbench/ui/GridFindBar.h"
#include "workbench/ui/GroupPanel.h"
#include "workbench/ui/LoginDialog.h"
#include "workbench/ui/PutFileDialog.h"
#include "workbench/ui/QueryWindow.h"
#include "workbench/ui/ServerSelectDialog.h"

namespace {

class ScriptedDesktop : public TDesktopFace {
 public:
  void ShowMessage(const QString& text, TMessageKind, const QString&) override { messages << text; }
  bool Ask(const QString& text, const QString&, bool) override {
    questions << text;
    return answer;
  }
  QString PickOpenFile(const QString&, const QString&, const QString&) override { return pick; }
  QString PickSaveFile(const QString&, const QString&, const QString&,
                       QString* chosenFilter) override {
    if (chosenFilter) *chosenFilter = filter;
    return pick;
  }
  QString PickFolder(const QString&, const QString&) override { return pick; }
  bool OpenWithDesktop(const QString&) override { return true; }

  QStringList messages;
  QStringList questions;
  bool answer = true;
  QString pick;
  QString filter;  // the save dialog's chosen entry
};

// An exported file read back by Python's readers (openpyxl for xlsx): its rows of
// texts, numbers and dates, as JSON.
QJsonArray ReadBack(const QString& format, const QString& file) {
  static const char* script = R"(import csv, json, sys
from html.parser import HTMLParser
fmt, path = sys.argv[1], sys.argv[2]
if fmt == 'xlsx':
    import openpyxl
    rows = []
    for sheet in openpyxl.load_workbook(path).worksheets:
        rows += [[c for c in r] for r in sheet.iter_rows(values_only=True)]
elif fmt == 'csv':
    rows = list(csv.reader(open(path, encoding='utf-8-sig', newline='')))
elif fmt == 'txt':
    text = open(path, encoding='utf-8-sig', newline='').read()
    rows = [line.split('\t') for line in text.split('\r\n') if line]
elif fmt == 'htm':
    class Table(HTMLParser):
        rows, cell = [], None
        def handle_starttag(self, tag, attrs):
            if tag == 'tr': self.rows.append([])
            if tag in ('td', 'th'): self.cell = ''
        def handle_endtag(self, tag):
            if tag in ('td', 'th'): self.rows[-1].append(self.cell); self.cell = None
        def handle_data(self, data):
            if self.cell is not None: self.cell += data
    parser = Table()
    parser.feed(open(path, encoding='utf-8').read())
    rows = parser.rows
else:
    # rtf: the cells of each row, \uN decoded, control words and groups dropped
    import re
    def Plain(cell):
        cell = re.sub(r'\\u(-?\d+)\??', lambda m: chr(int(m.group(1)) % 65536), cell)
        cell = re.sub(r'\\[a-z]+-?\d* ?', '', cell)
        return cell.replace('{', '').replace('}', '').strip()
    text = open(path, encoding='ascii').read()
    rows = []
    for row in re.findall(r'\\trowd(.*?)\\row', text, re.S):
        cells = re.findall(r'\\intbl\s?(.*?)\\cell', row, re.S)
        rows.append([Plain(c) for c in cells])
print(json.dumps(rows, ensure_ascii=False, default=lambda v: v.isoformat()[:10]))
)";
  QProcess python;
  python.start("/usr/bin/python3", {"-c", script, format, file});
  python.waitForFinished(60000);
  if (python.exitCode() != 0) qWarning() << python.readAllStandardError();
  return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

QStringList Texts(const QJsonValue& row) {
  QStringList texts;
  for (const QJsonValue& cell : row.toArray())
    texts << (cell.isDouble() ? QString::number(cell.toDouble()) : cell.toString());
  return texts;
}

// Runs fn on the next modal dialog of type Dialog once it is open; the watch ends
// with owner (the test's window) at the latest.
template <typename Dialog>
void AnswerModal(QObject* owner, std::function<void(Dialog*)> fn, int* asked = nullptr) {
  auto* timer = new QTimer(owner);
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, fn, asked] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    if (asked) ++*asked;
    fn(dialog);
  });
  timer->start();
}

void Login(TFrmLogin* dialog, const QString& user, const QString& password) {
  dialog->txtUserName->setText(user);
  dialog->txtPassword->setText(password);
  dialog->accept();
}

struct Flow {
  explicit Flow(bool postgres) { started = stage.Start(postgres); }
  bool Open() {
    scr::TWorkbenchFolders::Instance().SetHome(stage.Home());
    std::filesystem::create_directories(stage.Home() / "bookmarks");
    config = std::make_unique<TStudioConfig>(stage.ConfigFile());
    window = std::make_unique<TFrmStudioMain>(*config, &desktop);
    window->resize(1000, 700);
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
  }
  TStudioHandler& Handler() { return window->Handler(); }
  TQueryWindow* Active() { return window->ActiveWindow(); }
  QString Messages() { return Active() ? Active()->messages->toPlainText() : QString(); }

  // Connects the way --connect does: the stored login, one window on "demo".
  bool ConnectStored() {
    QSignalSpy done(&Handler(), &TStudioHandler::ConnectFinished);
    Handler().ConnectTo("svc");
    return done.wait(30000) && done.first().first().toBool() && Active() != nullptr;
  }
  // Runs the editor text with the command and waits for its end.
  bool Run(const QString& sql, TQueryCommand command = TQueryCommand::Execute,
           int boundMs = 60000) {
    Active()->editor->setPlainText(sql);
    QSignalSpy done(&Handler(), &TStudioHandler::CommandFinished);
    Handler().Execute(command);
    return done.wait(boundMs);
  }

  scr::test::StudioStage stage;
  bool started = false;
  ScriptedDesktop desktop;
  std::unique_ptr<TStudioConfig> config;
  std::unique_ptr<TFrmStudioMain> window;
};

}  // namespace

class StudioFlows : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qApp->setProperty("scr_no_startup_connect", true); }

  void connectListAndLogOn_data() { scr::test::StageBackends(); }
  void connectListAndLogOn() {
    STAGE(flow);
    AnswerModal<TconnectDialog>(flow.window.get(), [](TconnectDialog* d) {
      d->cmbServerIP->setEditText("svc");
      d->txtUserName->setText("alice");
      d->txtPassword->setText("s3cret");
      d->btnConnect->click();
    });
    QSignalSpy connected(&flow.Handler(), &TStudioHandler::ConnectFinished);
    flow.Handler().QuickConnect();
    QVERIFY(connected.wait(30000));
    QCOMPARE(flow.window->TvMain->topLevelItemCount(), 1);
    QCOMPARE(flow.window->cmbInstance->count(), 2);
    QCOMPARE(flow.window->cmbInstance->itemText(1), QString("locked"));
    QCOMPARE(flow.config->DefaultServer(), QString("svc"));

    flow.Handler().NewQuery();
    QCOMPARE(flow.window->PageCommand->tabText(0), QStringLiteral("svc-命令窗口1"));
    flow.window->cmbInstance->setEditText("locked");
    QString target;
    AnswerModal<TFrmLogin>(flow.window.get(), [&target](TFrmLogin* d) {
      target = d->lblTarget->text();
      Login(d, "alice", "wrong");
    });
    QVERIFY2(flow.Run("select * from 订单"),
             qPrintable(flow.desktop.messages.join("|") + "|" + flow.Messages()));
    // The login names what it is for; a refused one says why.
    QCOMPARE(target, QStringLiteral("服务器: svc    实例: locked"));
    QCOMPARE(flow.Messages(), QStringLiteral("打开实例失败！\n用户:alice 验证失败！"));

    AnswerModal<TFrmLogin>(flow.window.get(), [](TFrmLogin* d) { Login(d, "alice", "s3cret"); });
    QVERIFY(flow.Run("select * from 订单"));
    QVERIFY2(flow.Messages().startsWith(QStringLiteral("执行命令成功，用时")),
             qPrintable(flow.Messages()));
    QCOMPARE(flow.Active()->recordInfo->text(), QStringLiteral("记录数:3"));
    QCOMPARE(flow.window->PageCommand->tabText(0), QStringLiteral("svc:locked - 查询0"));
    // The instance is open now: the next command asks for no login.
    int asked = 0;
    AnswerModal<TFrmLogin>(
        flow.window.get(), [](TFrmLogin* d) { d->reject(); }, &asked);
    QVERIFY(flow.Run("select 1 from 订单"));
    QCOMPARE(asked, 0);
  }

  void queriesOfEveryKind_data() { scr::test::StageBackends(); }
  void queriesOfEveryKind() {
    STAGE(flow);
    QVERIFY(flow.ConnectStored());
    TQueryWindow* w = flow.Active();
    QVERIFY(flow.Run("-- 所有订单\nselect * from 订单 order by 编号"));
    const TResultGridModel* model = w->grid->Model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("客户"));
    QCOMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral("北京分公司"));
    QVERIFY(!model->data(model->index(2, 2)).isValid());  // null shows empty
    QVERIFY(w->pages->isTabVisible(0));

    // Sorting on the client: nulls first, then by value; CJK by pinyin.
    w->grid->SortByColumn(2, false);
    QTRY_COMPARE(model->data(model->index(1, 2)).toString(), QString("0.1"));
    QVERIFY(!model->data(model->index(0, 2)).isValid());
    w->grid->SortByColumn(1, false);
    QTRY_COMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral("北京分公司"));
    QCOMPARE(model->data(model->index(1, 1)).toString(), QStringLiteral("广州分公司"));

    // Column settings of the window: title, footer sum (exact) and text.
    auto settings = std::make_shared<scr::TReportDefine>();
    settings->fieldSets.Add(
        scr::TReportFieldSet{"金额", 80, true, scr::kFooterSum, "金额合计", ""});
    settings->fieldSets.Add(scr::TReportFieldSet{"客户", 0, true, scr::kFooterText, "", "合计"});
    w->Face()->displaySettings = settings;
    QVERIFY(flow.Run("select * from 订单 order by 编号"));
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("金额合计"));
    QTRY_COMPARE(w->grid->Footer()->Texts().value(2), QString("0.3"));
    QCOMPARE(w->grid->Footer()->Texts().value(1), QStringLiteral("合计"));

    QVERIFY(flow.Run("select 客户 from 订单 where 编号 = 2", TQueryCommand::DataPack));
    QCOMPARE(model->rowCount(), 1);
    QVERIFY(w->Face()->packageSet != nullptr);

    QVERIFY(flow.Run("insert into 订单 (编号, 客户) values (4, '深圳')"));
    QVERIFY(flow.Messages().startsWith(QStringLiteral("执行命令成功，用时")));
    QVERIFY(!w->pages->isTabVisible(0));
    QCOMPARE(w->Face()->shownTable->RowCount(), size_t{1});  // the shown table is kept

    QVERIFY(flow.Run("select * from 没有这张表"));
    const QString failure = flow.Messages();
    QVERIFY2(failure.startsWith("Execute command occur error!") &&
                 failure.size() > QString("Execute command occur error!").size(),
             qPrintable(failure));
    QVERIFY(!w->pages->isTabVisible(0));
  }

  void sortFootersAndExportsReadBack_data() { scr::test::StageBackends(); }
  void sortFootersAndExportsReadBack() {
    STAGE(flow);
    QVERIFY(flow.ConnectStored());
    TQueryWindow* w = flow.Active();
    auto settings = std::make_shared<scr::TReportDefine>();
    settings->fieldSets.Add(scr::TReportFieldSet{"金额", 0, true, scr::kFooterSum, "金额合计", ""});
    settings->fieldSets.Add(scr::TReportFieldSet{"客户", 0, true, scr::kFooterText, "", "合计"});
    w->Face()->displaySettings = settings;
    QVERIFY(flow.Run("select 编号, 客户, 金额, 日期 from 订单"));
    const TResultGridModel* model = w->grid->Model();
    w->grid->SortByColumn(0, false);
    w->grid->SortByColumn(0, false);  // again: descending
    QTRY_COMPARE(model->data(model->index(0, 0)).toString(), QString("3"));
    QCOMPARE(model->data(model->index(2, 1)).toString(), QStringLiteral("北京分公司"));
    QTRY_COMPARE(w->grid->Footer()->Texts().value(2), QString("0.3"));
    // Ctrl+F finds in the grid's order.
    w->grid->View()->setFocus();
    QTest::keyClick(w->grid->View(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w->grid->FindBar()->isVisible());
    QSignalSpy found(w->grid->FindBar(), &TGridFindBar::Found);
    w->grid->FindBar()->Text()->setText(QStringLiteral("北京"));
    QTest::keyClick(w->grid->FindBar()->Text(), Qt::Key_Return);
    QVERIFY(found.wait(10000));
    QCOMPARE(w->grid->View()->currentIndex(), model->index(2, 1));
    // The grid's order and titles are what every file must hold.
    QList<QStringList> shown{{"编号", "客户", "金额合计", "日期"}};
    for (int r = 0; r < 3; ++r) {
      QStringList row;
      for (int c = 0; c < 4; ++c) row << model->data(model->index(r, c)).toString();
      shown << row;
    }

    const QDir out(QString::fromStdString((flow.stage.Root() / "导出").string()));
    QVERIFY(out.mkpath("."));
    const QStringList entries = scr::ExportFilter().split(";;");
    const QStringList formats{"txt", "csv", "htm", "rtf", "xlsx"};
    for (int i = 0; i < formats.size(); ++i) {
      flow.window->n_selectAll->trigger();
      flow.desktop.pick = out.filePath("结果");
      flow.desktop.filter = entries[i];
      flow.window->n_exportSelectData->trigger();
      const QString file = out.filePath("结果." + formats[i]);
      QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(file), qPrintable(file), 20000);
      const QJsonArray rows = ReadBack(formats[i], file);
      QCOMPARE(rows.size(), shown.size());
      QCOMPARE(Texts(rows[0]), shown[0]);
      for (int r = 1; r < shown.size(); ++r) {
        // The workbook keeps numbers as numbers; compare them by value.
        QStringList expected = shown[r];
        if (formats[i] == "xlsx")
          for (int c : {0, 2})
            if (!expected[c].isEmpty()) expected[c] = QString::number(expected[c].toDouble());
        QCOMPARE(Texts(rows[r]), expected);
      }
    }
    QVERIFY(flow.desktop.messages.isEmpty());

    // A selected area: two rows of one column.
    QItemSelectionModel* selection = w->grid->View()->selectionModel();
    selection->clearSelection();
    for (int r : {0, 1}) selection->select(model->index(r, 1), QItemSelectionModel::Select);
    flow.desktop.pick = out.filePath("选择.csv");
    flow.desktop.filter = entries[1];
    flow.window->n_exportSelectData->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(out.filePath("选择.csv")), 20000);
    const QJsonArray area = ReadBack("csv", out.filePath("选择.csv"));
    QCOMPARE(area.size(), 3);
    QCOMPARE(Texts(area[1]), QStringList{shown[1][1]});
    QCOMPARE(Texts(area[2]), QStringList{shown[2][1]});

    // 纯数据: every row to a workbook, with the footer row.
    flow.desktop.pick = out.filePath("纯数据");
    flow.window->N_ExcelCommon->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(out.filePath("纯数据.xlsx")), 20000);
    const QJsonArray book = ReadBack("xlsx", out.filePath("纯数据.xlsx"));
    QCOMPARE(book.size(), 5);
    QCOMPARE(Texts(book[4]).value(1), QStringLiteral("合计"));
    QCOMPARE(book[4].toArray()[2].toVariant().toString(), QString("0.3"));
  }

  void bookmarkRoundTripAcrossARecreatedWindow_data() { scr::test::StageBackends(); }
  void bookmarkRoundTripAcrossARecreatedWindow() {
    STAGE(flow);
    QVERIFY(flow.ConnectStored());
    flow.Active()->editor->setPlainText("select 编号, 客户 from 订单 order by 编号");
    AnswerModal<scr::TBookMarkDialog>(flow.window.get(), [](scr::TBookMarkDialog* d) {
      d->NameBox()->setText("订单书签");
      d->accept();
    });
    flow.window->n_addBookmark->trigger();
    const auto folder = flow.stage.Home() / "bookmarks";
    QVERIFY(std::filesystem::exists(folder / "bookmarks.ini"));

    // A new window reads the bookmark back and loads it from the 书签 menu.
    flow.window.reset();
    QVERIFY(flow.Open());
    QVERIFY(flow.ConnectStored());
    QAction* item = nullptr;
    for (QAction* a : flow.window->mnuBookmarks->actions())
      if (a->text() == QStringLiteral("订单书签")) item = a;
    QVERIFY(item);
    item->trigger();
    TQueryWindow* w = flow.Active();
    QCOMPARE(w->editor->toPlainText(), QStringLiteral("select 编号, 客户 from 订单 order by 编号"));
    QCOMPARE(flow.window->PageCommand->tabText(flow.window->PageCommand->currentIndex()),
             QStringLiteral("订单书签"));
    QVERIFY(flow.Run(w->editor->toPlainText()));
    QCOMPARE(w->grid->Model()->rowCount(), 3);

    // The settings dialog confirmed, a column widened and the settings kept with
    // the bookmark; the script updated.
    AnswerModal<scr::TFieldSetDialog>(flow.window.get(),
                                      [](scr::TFieldSetDialog* d) { d->accept(); });
    flow.window->n_fieldSet->trigger();
    w->grid->View()->setColumnWidth(1, 177);
    flow.desktop.answer = true;
    flow.window->n_saveFieldSet->trigger();
    w->editor->setPlainText("select 客户 from 订单");
    flow.window->btnUpdate->trigger();
    QVERIFY2(flow.desktop.messages.isEmpty(), qPrintable(flow.desktop.messages.join('|')));

    auto read = [](const std::filesystem::path& file) {
      std::ifstream in(file, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string ini = read(folder / "bookmarks.ini");
    QVERIFY2(ini.find(scr::Utf8ToGb18030("bookmark.0.name=订单书签\r\n")) != std::string::npos,
             ini.c_str());
    const auto scriptName = ini.substr(ini.find("bookmark.0.file=") + 16, 21);
    const auto settingsName = ini.substr(ini.find("bookmark.0.rpt=") + 15, 18);
    QCOMPARE(QByteArray::fromStdString(read(folder / scriptName)),
             QByteArray::fromStdString(scr::Utf8ToGb18030("select 客户 from 订单\r\n")));
    scr::TReportDefine stored;
    QVERIFY(stored.LoadFromFile(folder / settingsName));
    QVERIFY(stored.FindFieldSet("客户"));
    QCOMPARE(stored.FindFieldSet("客户")->dispwidth, 177);
  }

  void documentsUpAndDown_data() { scr::test::StageBackends(); }
  void documentsUpAndDown() {
    STAGE(flow);
    QVERIFY(flow.ConnectStored());
    QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& b : bytes) b = static_cast<char>(generator.generate());
    const QString upload = QString::fromStdString((flow.stage.Root() / "上传.bin").string());
    QFile file(upload);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    AnswerModal<TPutFileDialog>(flow.window.get(), [upload](TPutFileDialog* d) {
      d->txtFilename->setText(upload);
      d->ShowStep(1);
      d->btnOk->click();
    });
    QSignalSpy done(&flow.Handler(), &TStudioHandler::CommandFinished);
    flow.Handler().Upload();
    QVERIFY(done.wait(60000));
    const QStringList lines = flow.Messages().split('\n');
    QVERIFY2(lines.value(0).startsWith(QStringLiteral("上传文件成功，用时")), qPrintable(lines[0]));
    QVERIFY(lines.value(1).startsWith(QStringLiteral("生成新的文件ID为: ")));
    const QString id = lines.value(1).mid(QStringLiteral("生成新的文件ID为: ").size());
    QCOMPARE(flow.window->GetFile()->txtDocID->text(), id);
    QCOMPARE(flow.window->pnlRecordInfo->text(), QStringLiteral("生成新的文件ID为: ") + id);

    const auto folder = flow.stage.Root() / "下载";
    std::filesystem::create_directories(folder);
    AnswerModal<TGetFileDialog>(flow.window.get(), [folder](TGetFileDialog* d) {
      d->txtFilename->setText(QString::fromStdString(folder.string()));
      d->btnOk->click();
    });
    flow.Handler().Download();
    QVERIFY(done.wait(60000));
    QVERIFY2(flow.Messages().contains(QStringLiteral("获取文件成功！用时")),
             qPrintable(flow.Messages()));
    QVERIFY2(flow.Messages().contains(QStringLiteral("扩展名: .bin")), qPrintable(flow.Messages()));
    // Named by the id the service reports for the version, with the extension.
    const QDir into(QString::fromStdString(folder.string()));
    const QStringList files = into.entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(files[0].startsWith(id) && files[0].endsWith(".bin"), qPrintable(files[0]));
    QFile fetched(into.filePath(files[0]));
    QVERIFY(fetched.open(QIODevice::ReadOnly));
    QVERIFY(fetched.readAll() == bytes);
  }

  void cancelALongQuery_data() { scr::test::StageBackends(); }
  void cancelALongQuery() {
    STAGE(flow);
    QVERIFY(flow.ConnectStored());
    TQueryWindow* w = flow.Active();
    w->editor->setPlainText(
        postgres ? "select pg_sleep(120)"
                 : "select count(*) from (with recursive c(x) as (select 1 union all select x + "
                   "1 from c where x < 2000000000) select x from c)");
    QSignalSpy done(&flow.Handler(), &TStudioHandler::CommandFinished);
    flow.Handler().Execute(TQueryCommand::Execute);
    QTRY_VERIFY_WITH_TIMEOUT(w->progressPane->isVisible(), 10000);
    QVERIFY(!flow.window->btnExecuteScript->isEnabled());
    QTest::keyClick(flow.window.get(), Qt::Key_Escape);
    QVERIFY(done.wait(10000));
    QVERIFY(flow.Messages().contains(QStringLiteral("命令已取消，与服务器的连接已断开。")));
    QCOMPARE(flow.window->pnlRecordInfo->text(), QStringLiteral("服务器未连接!"));
    QVERIFY(flow.window->btnExecuteScript->isEnabled());

    // The next command connects again and asks for the login.
    int asked = 0;
    AnswerModal<TFrmLogin>(
        flow.window.get(), [](TFrmLogin* d) { Login(d, "alice", "s3cret"); }, &asked);
    QVERIFY2(flow.Run("select 编号 from 订单"),
             qPrintable(flow.Messages() + "|" + flow.window->pnlRecordInfo->text() + "|" +
                        QString::fromStdString(flow.stage.LogText())));
    QCOMPARE(asked, 1);
    QVERIFY2(flow.Messages().startsWith(QStringLiteral("执行命令成功，用时")),
             qPrintable(flow.Messages()));
  }

  // A connect says why it failed, shows "正在连接 …" while it runs, refuses a second
  // connect of the same server and ends with 取消.
  void connectFeedback() {
    Flow flow(false);
    QVERIFY2(flow.started, flow.stage.Error().c_str());
    QVERIFY(flow.Open());
    quint16 closedPort = 0;
    {
      scr::TcpSocket probe;
      QVERIFY(probe.Listen("127.0.0.1", 0));
      closedPort = probe.LocalPort();
    }
    // Listens but never answers: the connect succeeds, the handshake waits.
    scr::TcpSocket mute;
    QVERIFY(mute.Listen("127.0.0.1", 0));
    flow.config->WriteServer("down", {"127.0.0.1", QString::number(closedPort), "", "", "", ""});
    flow.config->WriteServer("mute",
                             {"127.0.0.1", QString::number(mute.LocalPort()), "", "", "", ""});
    QSignalSpy finished(&flow.Handler(), &TStudioHandler::ConnectFinished);
    flow.Handler().ConnectTo("down");
    QVERIFY(finished.wait(30000));
    QVERIFY2(flow.window->pnlRecordInfo->text().startsWith(
                 QStringLiteral("连接服务器失败！无法连接数据服务 127.0.0.1:%1：对方拒绝连接")
                     .arg(closedPort)),
             qPrintable(flow.window->pnlRecordInfo->text()));
    QVERIFY(flow.window->pnlConnecting->isHidden());

    finished.clear();
    flow.Handler().ConnectTo("mute");
    QVERIFY(flow.window->pnlConnecting->isVisible());
    QCOMPARE(flow.window->lblConnecting->text(), QStringLiteral("正在连接 mute …"));
    AnswerModal<TconnectDialog>(flow.window.get(), [](TconnectDialog* d) {
      d->cmbServerIP->setEditText("mute");
      d->btnConnect->click();
    });
    flow.Handler().QuickConnect();
    QCOMPARE(finished.size(), 1);
    QVERIFY2(flow.window->pnlRecordInfo->text().startsWith(QStringLiteral("正在连接服务器 mute")),
             qPrintable(flow.window->pnlRecordInfo->text()));
    finished.clear();
    flow.window->btnCancelConnect->click();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(flow.window->pnlRecordInfo->text(), QStringLiteral("服务器连接被取消！"));
    QVERIFY(flow.window->pnlConnecting->isHidden());
    // Esc ends a connect as well.
    flow.Handler().ConnectTo("mute");
    QVERIFY(flow.window->pnlConnecting->isVisible());
    flow.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(flow.window.get()));
    QTest::keyClick(flow.window.get(), Qt::Key_Escape);
    QVERIFY(flow.window->pnlConnecting->isHidden());
    QCOMPARE(flow.window->pnlRecordInfo->text(), QStringLiteral("服务器连接被取消！"));
    // The cancelled connects come back later and add nothing.
    QVERIFY(flow.ConnectStored());
    QCOMPARE(flow.window->TvMain->topLevelItemCount(), 1);
  }

  void disconnectClosesTheServersWindows_data() { scr::test::StageBackends(); }
  void disconnectClosesTheServersWindows() {
    STAGE(flow);
    QVERIFY(flow.ConnectStored());
    flow.Handler().NewQuery();
    QCOMPARE(flow.window->PageCommand->count(), 2);
    QCOMPARE(flow.window->PageCommand->tabText(1), QStringLiteral("svc-命令窗口2"));
    flow.window->SelectServer("svc");
    flow.Handler().DisconnectSelected();
    QCOMPARE(flow.window->PageCommand->count(), 0);
    QCOMPARE(flow.window->TvMain->topLevelItemCount(), 0);
    QVERIFY(flow.window->pnlCmd->isHidden());
    QCOMPARE(flow.window->pnlRecordInfo->text(), QStringLiteral("服务器未连接!"));
  }

  void aMillionRows_data() { scr::test::StageBackends(); }
  void aMillionRows() {
    STAGE(flow);
    QVERIFY(flow.ConnectStored());
    TQueryWindow* w = flow.Active();
    auto settings = std::make_shared<scr::TReportDefine>();
    settings->fieldSets.Add(scr::TReportFieldSet{"x", 0, true, scr::kFooterSum, "", ""});
    w->Face()->displaySettings = settings;
    QVERIFY(flow.Run(postgres ? "select x from generate_series(1, 1000000) as g(x)"
                              : "select x from (with recursive c(x) as (select 1 union all "
                                "select x + 1 from c where x < 1000000) select x from c)",
                     TQueryCommand::Execute, 300000));
    QCOMPARE(w->recordInfo->text(), QStringLiteral("记录数:1000000"));
    const TResultGridModel* model = w->grid->Model();
    QCOMPARE(model->rowCount(), 1000000);
    w->grid->View()->scrollToBottom();
    QCOMPARE(model->data(model->index(999999, 0)).toString(), QString("1000000"));
    QTRY_COMPARE_WITH_TIMEOUT(w->grid->Footer()->Texts().value(0), QString("500000500000"), 60000);
  }

  // Pictures for the documentation (scripts/screenshots): the main window with a
  // result from 订单 and the window's dialogs.
  void screenshots() {
    if (qEnvironmentVariableIsEmpty("SCR_SCREENSHOT_DIR")) QSKIP("SCR_SCREENSHOT_DIR is not set");
    const QFont font = QApplication::font();
    QApplication::setFont(QFont("WenQuanYi Zen Hei", 9));
    {
      Flow flow(false);
      QVERIFY2(flow.started, flow.stage.Error().c_str());
      QVERIFY(flow.Open());
      flow.window->resize(1100, 680);
      QVERIFY(flow.ConnectStored());
      TQueryWindow* w = flow.Active();
      auto settings = std::make_shared<scr::TReportDefine>();
      settings->fieldSets.Add(scr::TReportFieldSet{"金额", 0, true, scr::kFooterSum, "金额", ""});
      settings->fieldSets.Add(scr::TReportFieldSet{"客户", 0, true, scr::kFooterText, "", "合计"});
      w->Face()->displaySettings = settings;
      QVERIFY(flow.Run("select * from 订单"));
      w->grid->SortByColumn(1, false);
      const TResultGridModel* model = w->grid->Model();
      QTRY_COMPARE(model->data(model->index(1, 1)).toString(), QStringLiteral("广州分公司"));
      QTRY_VERIFY(!w->grid->Footer()->Texts().value(2).isEmpty());
      w->grid->View()->selectRow(1);
      scr::test::Screenshot(flow.window.get(), "workbench-main");
      // The same rows grouped by customer, with counts and sums per group.
      int customer = 0;
      while (customer < model->columnCount() &&
             model->headerData(customer, Qt::Horizontal).toString() != QStringLiteral("客户"))
        ++customer;
      w->grid->GroupPanel()->AddColumn(customer);
      QTRY_VERIFY(w->grid->GroupedView()->isVisible());
      QVERIFY(w->grid->Grouped()->GroupAt(0));
      scr::test::Screenshot(flow.window.get(), "workbench-grouped");
      w->grid->GroupPanel()->RemoveAll();

      auto shoot = [&](auto* typed, const char* name) {
        AnswerModal<std::remove_pointer_t<decltype(typed)>>(flow.window.get(), [name](auto* d) {
          scr::test::Screenshot(d, name);
          d->reject();
        });
      };
      shoot(static_cast<TconnectDialog*>(nullptr), "workbench-connect");
      flow.window->AskConnect("svc");
      shoot(static_cast<TFrmLogin*>(nullptr), "workbench-login");
      QString user, password;
      flow.window->AskLogin("svc", "locked", user, password);
      shoot(static_cast<TConfigDialog*>(nullptr), "workbench-config");
      flow.window->ShowConfig("svc");
      shoot(static_cast<TPutFileDialog*>(nullptr), "workbench-upload");
      flow.window->AskUpload();
      shoot(static_cast<TGetFileDialog*>(nullptr), "workbench-download");
      flow.window->AskDownload();
      flow.window->AddSelectableServer("svc");
      shoot(static_cast<TServerSelectDialog*>(nullptr), "workbench-server-select");
      flow.window->ServerSelect()->exec();
      shoot(static_cast<TAboutBox*>(nullptr), "workbench-about");
      TAboutBox(flow.window.get()).exec();
    }
    QApplication::setFont(font);
  }
};

QTEST_MAIN(StudioFlows)
#include "tst_studio_flows.moc"
