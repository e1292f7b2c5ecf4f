// Language configuration: lookups fill the language file, forms take their
// captions from it, and the traditional mode converts texts and fonts.
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "ModalDriver.h"
#include "platform/IniFile.h"
#include "workbench/lang/FormLanguageHook.h"
#include "workbench/lang/FormTranslator.h"
#include "workbench/lang/Language.h"
#include "workbench/lang/QtChineseTexts.h"
#include "workbench/ui/DesktopDialogs.h"

namespace fs = std::filesystem;
using scr::IniFile;
using scr::TLanguage;
using scr::TWorkbenchFolders;

// A dialog built to exercise the translator: each kind of captioned child it handles, plus
// children it must pass over (a LABEL_ name, menu_ names, an empty caption, an owned dialog and a
// label marked as run-time text).
class TLangTestForm : public QDialog {
  Q_OBJECT
 public:
  TLangTestForm() {
    setWindowTitle("测试窗体");
    Make<QLabel>("lblName", "名称");
    Make<QLabel>("LABEL_1", "不翻译");
    Make<QPushButton>("btnOk", "确定(&O)");
    Make<QCheckBox>("chkAll", "全部");
    Make<QRadioButton>("rbOne", "单个");
    auto* group = new QGroupBox("分组", this);
    group->setObjectName("grpBox");
    // Both grids start with the same first title so the tests can show that keys are per grid
    // (gridA.0 and gridB.0) and not per text.
    for (const char* name : {"gridA", "gridB"}) {
      auto* grid = new QTableWidget(1, 2, this);
      grid->setObjectName(name);
      grid->setHorizontalHeaderLabels({"变量名称", QString(name)});
    }
    // Kept in a member so the test can change the action after translation and see whether the
    // tool button showing it keeps its text.
    run = new QAction("执行", this);
    run->setObjectName("actRun");
    auto* tool = new QToolButton(this);
    tool->setObjectName("tbRun");
    tool->setDefaultAction(run);
    Make<QPushButton>("btnEmpty", "");  // nothing to translate
    // A dialog the form owns is a form of its own.
    auto* owned = new QDialog(this);
    (new QPushButton("内部按钮", owned))->setObjectName("btnInner");
    // Set per report or per server, as the condition dialog and the union panels do.
    scr::TFormTranslator::MarkRuntimeText(Make<QLabel>("lblServer", "廬山分部"));
    // mnuFile and actOpen get keys, but menu_hidden, the whole menu_tools menu and its actInner
    // get none, as the expected key list and the never-applied actInner entry show.
    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu("文件");
    file->setObjectName("mnuFile");
    file->addAction("打开")->setObjectName("actOpen");
    file->addAction("隐藏")->setObjectName("menu_hidden");
    QMenu* skipped = bar->addMenu("跳过");
    skipped->setObjectName("menu_tools");
    skipped->addAction("内部")->setObjectName("actInner");
    // The popup has no object name of its own, yet its actCopy still gets a key of its own and a
    // translation.
    auto* popup = new QMenu(this);
    popup->addAction("复制")->setObjectName("actCopy");
  }
  // Creates the widget with its text, parents it to the form so findChild reaches it, and returns
  // it so MarkRuntimeText can take it directly.
  template <typename W>
  W* Make(const char* name, const char* text) {
    auto* w = new W(QString::fromUtf8(text), this);
    w->setObjectName(name);
    return w;
  }
  template <typename W>
  W* Find(const char* name) {
    return findChild<W*>(name);
  }
  // Reads one horizontal header title of the named grid, so tests can check each grid's columns
  // separately.
  QString Title(const char* grid, int column) {
    return Find<QTableWidget>(grid)->horizontalHeaderItem(column)->text();
  }
  QAction* run;
};

// Each test builds its own TLanguage over folders inside one temporary directory: an install root
// "opt" and a per-user root "user".
class TstLanguage : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  fs::path home() const { return fs::path(dir.path().toStdString()) / "opt"; }
  fs::path langFile() const { return home() / "lang" / "default.ini"; }
  // The user folder is where the language file goes when the install folder cannot be written, as
  // the last test shows.
  TWorkbenchFolders folders() const {
    return TWorkbenchFolders(home(), fs::path(dir.path().toStdString()) / "user");
  }
  // Binary and truncating, so the CRLF line ends and raw bytes reach the file exactly as written
  // here.
  void Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private slots:
  // Removes only the install tree, so every test starts without the install language file; the
  // user tree is left in place.
  void cleanup() { fs::remove_all(home()); }

  void emptyFileIsFilledAndCaptionsStay() {
    // An empty language name means plain mode, with no traditional conversion.
    TLanguage language(folders(), "");
    TLangTestForm form;
    language.TranslateForm(&form);

    QCOMPARE(form.windowTitle(), QString("测试窗体"));
    QCOMPARE(form.Find<QPushButton>("btnOk")->text(), QString("确定(&O)"));
    IniFile file(langFile());
    QVERIFY(file.Existed());
    const std::vector<std::string> keys = file.Keys("language");
    // Form keys are the class name plus the object name; check boxes, radio buttons, group boxes,
    // grid titles (by column index) and the form's own title carry a ".caption" suffix, while
    // labels, push buttons, tool buttons, menus and actions do not.
    const std::vector<std::string> expected = {"TLangTestForm.lblName",
                                               "TLangTestForm.btnOk",
                                               "TLangTestForm.chkAll.caption",
                                               "TLangTestForm.rbOne.caption",
                                               "TLangTestForm.grpBox.caption",
                                               "TLangTestForm.gridA.0.caption",
                                               "TLangTestForm.gridA.1.caption",
                                               "TLangTestForm.gridB.0.caption",
                                               "TLangTestForm.gridB.1.caption",
                                               "TLangTestForm.tbRun",
                                               "TLangTestForm.mnuFile",
                                               "TLangTestForm.actOpen",
                                               "TLangTestForm.actCopy",
                                               "TLangTestForm.caption",
                                               "Application.caption"};
    // The key is passed as the message so a failure names the missing entry.
    for (const auto& key : expected) QVERIFY2(file.ValueExists("language", key), key.c_str());
    // LABEL_ and menu_ names, the run-time text, the empty caption and the owned
    // dialog's button added nothing.
    QCOMPARE(keys.size(), expected.size());
    // A key written for a missing entry holds the form's own text as its value.
    QCOMPARE(file.ReadString("language", "TLangTestForm.lblName"), std::string("名称"));
  }

  void fileTextsBecomeCaptions() {
    // Entries for LABEL_1 and actInner are present but must be ignored, since those children are
    // never translated.
    Write(langFile(),
          "[language]\r\n"
          "TLangTestForm.caption=Test form\r\n"
          "TLangTestForm.btnOk=&OK\r\n"
          "TLangTestForm.chkAll.caption=All\r\n"
          "TLangTestForm.LABEL_1=never\r\n"
          "TLangTestForm.gridA.1.caption=Second A\r\n"
          "TLangTestForm.gridB.1.caption=Second B\r\n"
          "TLangTestForm.tbRun=Run\r\n"
          "TLangTestForm.actOpen=Open\r\n"
          "TLangTestForm.actInner=never\r\n"
          "TLangTestForm.actCopy=Copy\r\n");
    TLanguage language(folders(), "");
    TLangTestForm form;
    language.TranslateForm(&form);
    QCOMPARE(form.windowTitle(), QString("Test form"));
    QCOMPARE(form.Find<QPushButton>("btnOk")->text(), QString("&OK"));
    // A translated push button also gets the translated text as its tool tip.
    QCOMPARE(form.Find<QPushButton>("btnOk")->toolTip(), QString("&OK"));
    QCOMPARE(form.Find<QCheckBox>("chkAll")->text(), QString("All"));
    QCOMPARE(form.Find<QLabel>("LABEL_1")->text(), QString("不翻译"));
    // Each grid has keys of its own.
    QCOMPARE(form.Title("gridA", 1), QString("Second A"));
    QCOMPARE(form.Title("gridB", 1), QString("Second B"));
    // gridB's first column has no entry in the file, so it keeps its original title.
    QCOMPARE(form.Title("gridB", 0), QString("变量名称"));
    // A button showing an action keeps its text when the action changes.
    auto* tool = form.Find<QToolButton>("tbRun");
    QCOMPARE(tool->text(), QString("Run"));
    // Toggling the action makes it signal a change, which the tool button picks up; the translated
    // text must survive that.
    form.run->setEnabled(false);
    form.run->setEnabled(true);
    QCOMPARE(tool->text(), QString("Run"));
    // Actions are matched by object name because they sit under menus; the lambda returns an empty
    // string when no action has the name.
    QList<QAction*> actions = form.findChildren<QAction*>();
    auto text = [&](const char* name) {
      for (QAction* a : actions)
        if (a->objectName() == name) return a->text();
      return QString();
    };
    QCOMPARE(text("actOpen"), QString("Open"));
    QCOMPARE(text("actInner"), QString("内部"));
    QCOMPARE(text("actCopy"), QString("Copy"));
  }

  // Titles set per report or per server stay theirs, in this run and the next, and
  // never reach the file.
  void runTimeTextsStayAndAreNeverStored() {
    // The file already holds an entry for the run-time label; it must neither be applied nor
    // overwritten.
    Write(langFile(), "[language]\r\nTLangTestForm.lblServer=never\r\n");
    // Two passes, each with a fresh TLanguage, so the second pass reads whatever the first one may
    // have written.
    for (int run = 0; run < 2; ++run) {
      TLanguage language(folders(), "");  // a new one: the program started again
      for (const char* report : {"月度销售报表", "库存报表", "应收账款报表"}) {
        TLangTestForm form;
        // Marking the form itself makes its window title run-time text, so each report's title is
        // neither translated nor stored.
        scr::TFormTranslator::MarkRuntimeText(&form);
        form.setWindowTitle(report);
        language.TranslateForm(&form);
        QCOMPARE(form.windowTitle(), QString(report));
        QCOMPARE(form.Find<QLabel>("lblServer")->text(), QString("廬山分部"));
      }
    }
    IniFile file(langFile());
    QVERIFY(!file.ValueExists("language", "TLangTestForm.caption"));
    QCOMPARE(file.ReadString("language", "TLangTestForm.lblServer"), std::string("never"));
  }

  // A form adds the keys it misses once and touches nothing else of the file; a form
  // with nothing missing writes nothing.
  void onlyMissingKeysAreAddedOnce() {
    // The file opens with a comment, a blank line, another section holding raw bytes and an
    // existing btnOk entry; the whole prefix must come back byte for byte, so missing keys can
    // only be added after it.
    const std::string head =
        "; kept comment\r\n"
        "\r\n"
        "[other]\r\n"
        "x=\x8F\x5D\r\n"
        "\r\n"
        "[language]\r\n"
        "TLangTestForm.btnOk=\xC8\xB7\xB6\xA8\r\n";
    Write(langFile(), head);
    {
      TLanguage language(folders(), "");
      TLangTestForm form;
      language.TranslateForm(&form);
    }
    const std::string filled = Read(langFile());
    QCOMPARE(filled.substr(0, head.size()), head);
    // The added lblName entry is compared as exact bytes, CRLF included.
    QVERIFY(filled.find("TLangTestForm.lblName=\xC3\xFB\xB3\xC6\r\n") != std::string::npos);
    // btnOk already existed, so it must not appear again after the original prefix.
    QCOMPARE(filled.find("TLangTestForm.btnOk", head.size()), std::string::npos);
    // The write time is recorded so that a later rewrite with the same content would still be
    // caught.
    const auto written = fs::last_write_time(langFile());

    // A second TLanguage over the filled file, showing two forms, finds no missing keys and must
    // not touch the file.
    TLanguage language(folders(), "");
    for (int shown = 0; shown < 2; ++shown) {
      TLangTestForm form;
      language.TranslateForm(&form);
    }
    QCOMPARE(Read(langFile()), filled);
    QCOMPARE(fs::last_write_time(langFile()), written);
  }

  void emptyValueIsRewrittenWithTheDefault() {
    // An empty value counts as missing: the lookup returns the default and stores it in place of
    // the empty value.
    Write(langFile(), "[language]\r\nkey=\r\n");
    TLanguage language(folders(), "");
    QCOMPARE(language.LookupText("key", "默认"), QString("默认"));
    QCOMPARE(IniFile(langFile()).ReadString("language", "key"), std::string("默认"));
  }

  void traditionalModeConverts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ascii") << "Quillbase Studio 1.0"
                           << "Quillbase Studio 1.0";
    QTest::newRow("simplified") << "数据服务管理工具"
                                << "數據服務管理工具";
    QTest::newRow("mixed") << "变量 name"
                           << "變量 name";
  }
  void traditionalModeConverts() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    TLanguage language(folders(), "zh_tw");
    QVERIFY(language.Traditional());
    QCOMPARE(language.ToDisplayText(text), shown);
    // The lookup of a missing key stores the text as given but returns it converted.
    QCOMPARE(language.LookupText("k", text), shown);
    // The file keeps the text as written.
    QCOMPARE(QString::fromStdString(IniFile(langFile()).ReadString("language", "k")), text);
  }

  void traditionalModeSwitchesFonts() {
    TLanguage language(folders(), "zh_tw");
    TLangTestForm form;
    language.TranslateForm(&form);
    // Traditional mode also sets the form's font to 9 points in the traditional font family.
    QCOMPARE(form.font().pointSize(), 9);
    QCOMPARE(form.font().family(), TLanguage::TraditionalFont().family());
    QCOMPARE(form.Find<QLabel>("lblName")->text(), QString("名稱"));
    QCOMPARE(TLanguage(folders(), "zh_TW").Traditional(), false);  // exactly "zh_tw"
  }

  void languageFileOfTheGbFolderComesFirst() {
    // Both files exist; the one under lang_gb wins both for lookups and for File().
    Write(home() / "lang" / "lang_gb" / "default.ini", "[language]\r\nk=gb\r\n");
    Write(langFile(), "[language]\r\nk=plain\r\n");
    TLanguage language(folders(), "");
    QCOMPARE(language.LookupText("k", "x"), QString("gb"));
    QCOMPARE(language.File(), home() / "lang" / "lang_gb" / "default.ini");
  }

  void ownFormsAreTranslatedAtTheirFirstShowOnly() {
    Write(langFile(), "[language]\r\nTLangTestForm.btnOk=&OK\r\n");
    TLanguage language(folders(), "");
    // Installed on the whole application, the hook translates a form when it is first shown; the
    // later show must leave the changed text alone.
    scr::TFormLanguageHook hook(language);
    qApp->installEventFilter(&hook);
    TLangTestForm form;
    form.show();
    QCOMPARE(form.Find<QPushButton>("btnOk")->text(), QString("&OK"));
    form.hide();
    form.Find<QPushButton>("btnOk")->setText("changed");
    form.show();
    QCOMPARE(form.Find<QPushButton>("btnOk")->text(), QString("changed"));
    // Qt's own dialogs add no keys.
    QDialog plain;
    plain.setObjectName("plain");
    (new QPushButton("按钮", &plain))->setObjectName("btnPlain");
    plain.show();
    // The hook is removed before it goes out of scope so later tests get no translation from it.
    qApp->removeEventFilter(&hook);
    QVERIFY(!IniFile(langFile()).ValueExists("language", "QDialog.btnPlain"));
  }

  // Qt's standard buttons read in Chinese once the system's translation is loaded.
  void qtTextsAreChinese() {
    // Returns false when the system's Qt translation cannot be loaded, and the test then fails at
    // once.
    QVERIFY(scr::InstallQtChineseTexts(*qApp));
    QMessageBox box(QMessageBox::Question, "标题", "正文",
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QString("确定"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QString("取消"));
    // The Yes and No texts may carry a (&Y) or (&N) mnemonic, so it is stripped before the
    // comparison.
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove("(&Y)"), QString("是"));
    QCOMPARE(box.button(QMessageBox::No)->text().remove("(&N)"), QString("否"));
  }

  // The program's questions read in Chinese and Return takes the safe answer.
  void questionsDefaultToTheSafeButton() {
    QVERIFY(scr::InstallQtChineseTexts(*qApp));
    TDesktopDialogs dialogs(nullptr);
    // Strips any parenthesised mnemonic such as "(&O)" from the button texts.
    const QRegularExpression mnemonic("\\(&.\\)");
    // First the Ask question with a cancel button, then the yes/no question.
    for (const bool yesNo : {false, true}) {
      QStringList buttons;
      QString chosen;
      // The callback runs on the next modal window: it records the button texts and the default
      // button, then presses Return, which answers with the default.
      scr::test::OnNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        for (QAbstractButton* button : box->buttons()) buttons << button->text().remove(mnemonic);
        chosen = box->defaultButton()->text().remove(mnemonic);
        QTest::keyClick(box, Qt::Key_Return);
      });
      const bool confirmed = yesNo ? dialogs.AskYesNo("确定删除报表 月报?")
                                   : dialogs.Ask("是否真的删除该书签?", QString(), true);
      // Return took the default button, which is the negative answer, so neither question is
      // confirmed.
      QVERIFY(!confirmed);
      buttons.sort();
      // Sorted by code point, 否 (U+5426) comes before 是 (U+662F) and 取消 (U+53D6) before 确定
      // (U+786E), so the first entry is always the negative button the default must be.
      const QStringList expected = yesNo ? QStringList{"否", "是"} : QStringList{"取消", "确定"};
      QCOMPARE(buttons, expected);
      QCOMPARE(chosen, expected.first());
    }
  }

  void unwritableInstallFolderWritesThePerUserFile() {
    // A plain file where the install root should be makes the install language folder impossible
    // to create.
    Write(home(), "a file where the install root should be");
    TLanguage language(folders(), "");
    QCOMPARE(language.LookupText("k", "值"), QString("值"));
    const fs::path user = fs::path(dir.path().toStdString()) / "user" / "lang" / "default.ini";
    QCOMPARE(IniFile(user).ReadString("language", "k"), std::string("值"));
    QCOMPARE(language.File(), user);
    fs::remove(home());
  }
};

QTEST_MAIN(TstLanguage)
#include "tst_Language.moc"
