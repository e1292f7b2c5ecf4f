// The report edit password: the entry check, the change dialog and what is stored.
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "tests/workbench_ui/DialogInput.h"
#include "tests/workbench_ui/ModalDriver.h"
#include "tests/workbench_ui/RecordingDesktopFace.h"
#include "tests/workbench_ui/Screenshot.h"
#include "workbench/core/ReportPassword.h"
#include "workbench/ui/EditPasswordCommands.h"

using namespace scr;
using test::Fill;
using test::Press;

class ReportPasswordTest : public QObject {
  Q_OBJECT

 private:
  // One directory serves every test function, so init deletes the config file before each function
  // and each data row.
  QTemporaryDir dir_;
  std::filesystem::path Config() const {
    return std::filesystem::path(dir_.path().toStdString()) / "config.ini";
  }

  // Queues the answer to the password dialog, then runs the check, which opens that dialog
  // modally. Buttons are found by their caption, including the mnemonic.
  bool Check(const QString& typed, bool confirm, test::TRecordingDesktopFace& face) {
    test::OnNextModal([typed, confirm](QWidget* dialog) {
      Fill(dialog, "edtPassword", typed);
      test::Screenshot(dialog, "password-dialog");
      Press(dialog, confirm ? QStringLiteral("确定(&O)") : QStringLiteral("取消(&C)"));
    });
    // A new TReportPassword reads the file on each call, so the check sees whatever was stored
    // just before.
    return CheckEditPassword(TReportPassword(Config()), face);
  }

 private slots:
  // std::filesystem::remove returns false without throwing when the file is absent. A missing file
  // is the normal case here.
  void init() { std::filesystem::remove(Config()); }

  void entryCheck_data() {
    QTest::addColumn<QString>("stored");  // "-" : no key at all
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("message");
    // With no key stored, only an empty entry opens. Any text is refused with a message.
    QTest::newRow("no key, empty typed") << "-"
                                         << "" << true << true << "";
    QTest::newRow("no key, text typed") << "-"
                                        << "x" << true << false << "您输入的密码不正确!";
    QTest::newRow("exact") << "Abc 1"
                           << "Abc 1" << true << true << "";
    // The comparison is case-sensitive. A trailing space is kept, not trimmed.
    QTest::newRow("case counts") << "Abc"
                                 << "abc" << true << false << "您输入的密码不正确!";
    QTest::newRow("no trimming") << "Abc"
                                 << "Abc " << true << false << "您输入的密码不正确!";
    // Cancelling does not open and shows no message, even when the right password was typed.
    QTest::newRow("cancel") << "Abc"
                            << "Abc" << false << false << "";
  }
  void entryCheck() {
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, confirm);
    QFETCH(bool, opens);
    QFETCH(QString, message);
    if (stored != "-") QVERIFY(TReportPassword(Config()).Store(stored));
    test::TRecordingDesktopFace face;
    QCOMPARE(Check(typed, confirm, face), opens);
    // Each row expects exactly one message, or none at all.
    QCOMPARE(face.messages, message.isEmpty() ? QStringList() : QStringList{message});
  }

  void change_data() {
    QTest::addColumn<QString>("stored");  // "-" : no key at all
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("message");
    QTest::newRow("first password") << "-"
                                    << ""
                                    << "p1"
                                    << "p1"
                                    << "";
    // Once a password is set, an empty original no longer matches.
    QTest::newRow("empty original refused once set") << "p1"
                                                     << ""
                                                     << "p2"
                                                     << "p2"
                                                     << "您输入的原始密码不正确！";
    QTest::newRow("repeat differs") << "p1"
                                    << "p1"
                                    << "p2"
                                    << "p3"
                                    << "您两次输入的密码不一致！";
    QTest::newRow("change") << "p1"
                            << "p1"
                            << "p2"
                            << "p2"
                            << "";
    // An empty new password is accepted, and it clears the stored value.
    QTest::newRow("back to empty") << "p1"
                                   << "p1"
                                   << ""
                                   << ""
                                   << "";
  }
  void change() {
    QFETCH(QString, stored);
    QFETCH(QString, original);
    QFETCH(QString, fresh);
    QFETCH(QString, repeat);
    QFETCH(QString, message);
    if (stored != "-") QVERIFY(TReportPassword(Config()).Store(stored));
    // The value is read before the dialog runs, so a refused change can be compared against it.
    const QString before = TReportPassword(Config()).Stored();
    test::TRecordingDesktopFace face;
    // A refusal leaves the dialog open, so the lambda has to cancel it for SetEditPassword to
    // return.
    bool refusedThenCancelled = !message.isEmpty();
    test::OnNextModal([&](QWidget* dialog) {
      Fill(dialog, "edtOriginal", original);
      Fill(dialog, "edtNew", fresh);
      Fill(dialog, "edtRepeat", repeat);
      test::Screenshot(dialog, "password-change-dialog");
      Press(dialog, QStringLiteral("确定(&O)"));
      if (refusedThenCancelled) {
        // A refusal keeps the dialog open with what was typed.
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLineEdit*>("edtNew")->text(), fresh);
        Press(dialog, QStringLiteral("取消(&C)"));
      }
    });
    const bool changed = SetEditPassword(TReportPassword(Config()), face);
    QCOMPARE(changed, message.isEmpty());
    QCOMPARE(face.messages, message.isEmpty() ? QStringList() : QStringList{message});
    // The stored value changes to the new password only when SetEditPassword reports a change.
    QCOMPARE(TReportPassword(Config()).Stored(), changed ? fresh : before);
  }

  void storedInSectionDefaultPrivately() {
    {
      // The file is written in binary mode so its CRLF line ends reach the disk unchanged.
      std::ofstream out(Config(), std::ios::binary);
      out << "[server]\r\nserver1=a\r\n";
    }
    QVERIFY(TReportPassword(Config()).Store("s3cret"));
    std::ifstream in(Config(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // An existing section and its key survive the write.
    QVERIFY(text.find("server1=a") != std::string::npos);
    // The key is written under a [default] section, with CRLF line ends and the value as typed.
    QVERIFY(text.find("[default]\r\nrppassword=s3cret\r\n") != std::string::npos);
    const auto perms = std::filesystem::status(Config()).permissions();
    // Masking with perms::all keeps only the mode bits. The file must be readable and writable by
    // its owner alone.
    QCOMPARE(perms & std::filesystem::perms::all,
             std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }

  void cancelChangesNothing() {
    QVERIFY(TReportPassword(Config()).Store("p1"));
    test::TRecordingDesktopFace face;
    test::OnNextModal([](QWidget* dialog) {
      Fill(dialog, "edtOriginal", "p1");
      Fill(dialog, "edtNew", "p2");
      Fill(dialog, "edtRepeat", "p2");
      Press(dialog, QStringLiteral("取消(&C)"));
    });
    // Cancelling with valid, matching entries still reports no change, shows no message and leaves
    // p1 stored.
    QVERIFY(!SetEditPassword(TReportPassword(Config()), face));
    QVERIFY(face.messages.isEmpty());
    QCOMPARE(TReportPassword(Config()).Stored(), QStringLiteral("p1"));
  }
};

QTEST_MAIN(ReportPasswordTest)
#include "tst_report_password.moc"
