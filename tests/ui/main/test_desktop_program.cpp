// The desktop program's start-up and shutdown, driven through its real windows offscreen: the
// first run on a new settings folder, the login on an existing one (right, wrong, cancelled),
// "-d" and "-p", and the exit with the stop line, the merge and the trimming of the log.
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <memory>

#include "commands.h"
#include "desktop_program.h"
#include "first_run_dialog.h"
#include "login.h"
#include "login_password_dialog.h"
#include "modal_hook.h"
#include "regfile.h"
#include "registry.h"
#include "scratch.h"
#include "settings_table.h"
#include "wizards_page.h"

using namespace crv;

namespace {

// Drives whole starts of the desktop program offscreen, answering each modal window through a hook
// that Install builds from a Script, then checks the registry database, the log files and the main
// window. init gives each test fresh config, data and temporary folders plus a work folder as the
// current directory. cleanup removes the hooks, closes the registry and deletes the folders, so
// nothing carries over between tests. SetUpUser runs a first run to completion so a test can start
// at the login. kCancel is a marker the hook compares against to press cancel instead of typing.
constexpr const char* kCancel = "<cancel>";
// Key-path prefix of the product's setting rows; values whose key starts with it are compared
// against the setting table in order.
constexpr const char* kProduct =
    "HKEY_CURRENT_USER\\Software\\Brindlecap GmbH\\Corvid 98\\CurrentVersion\\";

// Answers for the modal windows of a start, and what they showed.
struct Script {
  std::deque<std::pair<QString, QString>> first_run;  // password, confirmation; kCancel cancels
  std::deque<QString> logins;                         // typed passwords; kCancel cancels
  QStringList messages;                               // "caption|text"
  QList<QMessageBox::Icon> icons;
  QList<QMessageBox::StandardButtons> buttons;
  QStringList titles;          // of the login dialogs as they opened
  QList<QWidget*> dialogs;     // the login dialog objects, one entry per question
  QList<int> selected_on_ask;  // characters selected in the login field when asked
};

void Type(QLineEdit* field, const QString& text) {
  field->setFocus();
  QTest::keyClicks(field, text);
}

void Answer(QWidget* dialog, bool ok) {
  // Relies on the dialogs naming their buttons "ok" and "cancel".
  dialog->findChild<QPushButton*>(ok ? QStringLiteral("ok") : QStringLiteral("cancel"))->click();
}

void Install(Script* s) {
  // The hook is called for each modal window the program opens; message boxes are recorded and
  // accepted with OK, or with Yes when they offer no OK.
  SetModalHook([s](QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      s->messages << box->windowTitle() + QLatin1Char('|') + box->text();
      s->icons << box->icon();
      s->buttons << box->standardButtons();
      box->button(box->standardButtons() & QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::Yes)
          ->click();
    } else if (auto* first = qobject_cast<FirstRunDialog*>(w)) {
      s->titles << first->windowTitle();
      s->dialogs << first;
      // On failure QVERIFY records it and returns from the lambda, leaving the dialog unanswered.
      QVERIFY(!s->first_run.empty());
      auto [password, confirmation] = s->first_run.front();
      s->first_run.pop_front();
      if (password == kCancel) return Answer(first, false);
      // The same dialog stays open across retries, so the fields are cleared of the last attempt
      // before typing.
      first->password_field()->clear();
      first->confirmation_field()->clear();
      Type(first->password_field(), password);
      Type(first->confirmation_field(), confirmation);
      Answer(first, true);
    } else if (auto* login = qobject_cast<LoginPasswordDialog*>(w)) {
      s->titles << login->windowTitle();
      s->dialogs << login;
      // Taken before typing, to show whether a rejected password was left selected for the retry.
      s->selected_on_ask << login->password_field()->selectedText().size();
      QVERIFY(!s->logins.empty());
      QString password = s->logins.front();
      s->logins.pop_front();
      if (password == kCancel) return Answer(login, false);
      Type(login->password_field(), password);  // replaces a selected wrong password
      Answer(login, true);
    }
  });
}

struct StoredValue {
  std::string key, name, data;
};

// Reads values straight from the registry's SQLite file in rowid order, so a test can check the
// order of writes; a failed open or prepare yields an empty list.
std::vector<StoredValue> ValuesInWriteOrder() {
  std::vector<StoredValue> values;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(RegistryDatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT key_path, name, data FROM reg_values ORDER BY rowid", -1, &s,
                       nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW) {
      const char* data = static_cast<const char*>(sqlite3_column_blob(s, 2));
      values.push_back({reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                        reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                        std::string(data ? data : "", sqlite3_column_bytes(s, 2))});
    }
    sqlite3_finalize(s);
  }
  // Closed even after a failed open, since sqlite3_open_v2 can still hand back a handle.
  sqlite3_close(db);
  return values;
}

// Splits on CRLF, the log's line ending; a missing file gives an empty list, and the empty piece
// after the final CRLF is dropped.
QStringList Lines(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

// Exactly 32 characters, the top of the 6 to 32 range the first-run dialog reports.
const QString kPassword32 = QStringLiteral("Thirty-two characters, exactly!!");

}  // namespace

class TestDesktopProgram : public QObject {
  Q_OBJECT

 private slots:
  // Fresh XDG and TMPDIR folders mean the program finds no settings, so each test begins as a
  // first run.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR"}) {
      QString path = dir_->path() + QLatin1Char('/') + QLatin1String(name);
      QDir().mkpath(path);
      qputenv(name, path.toLocal8Bit());
    }
    work_ = dir_->path() + QStringLiteral("/work");
    QDir().mkpath(work_);
    // The work folder is made current so the log and the decrypt list default into it.
    QDir::setCurrent(work_);
  }
  void cleanup() {
    SetModalHook(nullptr);
    SetCommandWindow(kCmdDecryptionWizard, nullptr);
    // Leaves the work folder before dir_ deletes it.
    QDir::setCurrent(QDir::rootPath());
    // Closed before dir_ removes the folder holding its database.
    CloseRegistry();
    dir_.reset();
  }

  void FirstRunStoresEveryRowAndInstalledLast() {
    Script s;
    s.first_run = {{kPassword32, kPassword32}};
    Install(&s);
    DesktopProgram program;
    QCOMPARE(program.Start({}), 1);
    QCOMPARE(s.titles, QStringList{"Please choose your Login Password"});
    QVERIFY(s.messages.isEmpty());
    QVERIFY(g_logged_in);

    std::vector<StoredValue> product;
    for (const StoredValue& v : ValuesInWriteOrder())
      if (v.key.rfind(kProduct, 0) == 0) product.push_back(v);
    // Each setting row is written exactly once, in table order, and Installed is the last product
    // value.
    QCOMPARE(product.size(), kSettingRowCount);
    for (size_t i = 0; i < kSettingRowCount; ++i) {
      QCOMPARE(product[i].key, std::string(kProduct) + kSettingRows[i].section);
      QCOMPARE(product[i].name, std::string(kSettingRows[i].name));
    }
    QCOMPARE(product.back().name, std::string("Installed"));
    QCOMPARE(product.back().data, std::string("\x01\0\0\0", 4));
    std::string check;
    QCOMPARE(LoginCheckValue(LoginBlock(kPassword32.toStdString()), &check), 1);
    std::string stored;
    QCOMPARE(ProbeRegValue("Passwords", "Login Key", &stored), 1);
    // The stored login value equals the check value derived from the password, followed by one NUL
    // byte.
    QCOMPARE(stored, check + '\0');

    // The log's working copy: start line, version line, the sealed key listing.
    QStringList lines = Lines(program.log()->path);
    QVERIFY(lines.size() >= 13);
    QVERIFY(lines[0].startsWith("*** Program started at ") && lines[0].endsWith(" ***"));
    QCOMPARE(lines[1], QStringLiteral("Corvid 98, Version: 1.0.0001"));
    QCOMPARE(lines[2], QStringLiteral("Login Key = ") + QString::fromStdString(check));
    QVERIFY(lines[3].startsWith(QStringLiteral("DES  ECB = ")));

    // The main window with its "Wizards" page, the files in the current folder.
    QVERIFY(program.window()->isVisible());
    QCOMPARE(program.window()->current_tab(), int(kTabWizards));
    QVERIFY(qobject_cast<WizardsPage*>(program.window()->current_page()));
    QCOMPARE(g_settings.general.log_file, work_.toStdString() + "/CRV98.LOG");
    QCOMPARE(g_settings.decryption.list_file, work_.toStdString() + "/CRV98.DEC");
    program.Shutdown();
  }

  void FirstRunDialogStaysOpenUntilThePasswordPasses() {
    Script s;
    // (The length message names the dialog's handler, not the typed password as the original did:
    // a password is never shown.)
    s.first_run = {{"abcdefg", "abcdefG"}, {"short", "short"}, {"secret1", "secret1"}};
    Install(&s);
    DesktopProgram program;
    QCOMPARE(program.Start({}), 1);
    // The mismatch is reported before the length: abcdefg against abcdefG fails as different,
    // short fails as 5 characters under the minimum of 6, and secret1 passes.
    QCOMPARE(
        s.messages,
        (QStringList{"OnOK()|OnOK() : Keys have to be the same !",
                     "OnOK()|OnOK() : Key length must be in the range of (6 - 32) characters !"}));
    QCOMPARE(s.icons, (QList<QMessageBox::Icon>{QMessageBox::Critical, QMessageBox::Critical}));
    QCOMPARE(s.dialogs.size(), 3);
    // The same dialog object answered all three times, so it stayed open between the failed
    // attempts.
    QVERIFY(s.dialogs[0] == s.dialogs[1] && s.dialogs[1] == s.dialogs[2]);  // one dialog, open
    QVERIFY(g_logged_in);
    program.Shutdown();
  }

  void FirstRunCancelledEndsTheStart() {
    Script s;
    s.first_run = {{kCancel, kCancel}};
    Install(&s);
    DesktopProgram program;
    QCOMPARE(program.Start({}), 0);
    // A cancelled first run shows one question box with only OK, stores no Installed value and
    // leaves no log in the work folder.
    QCOMPARE(s.messages.size(), 1);
    QVERIFY(s.messages[0].startsWith(QStringLiteral("FirstRunSetup()|")));
    QCOMPARE(s.icons, QList<QMessageBox::Icon>{QMessageBox::Question});
    QCOMPARE(s.buttons, QList<QMessageBox::StandardButtons>{QMessageBox::Ok});
    std::string installed;
    QVERIFY(ProbeRegValue("UnInstall", "Installed", &installed) != 1);
    QVERIFY(!g_logged_in);
    // QTRY_VERIFY processes events while polling, since the window goes away only after events
    // run.
    QTRY_VERIFY(!program.window());
    QVERIFY(!QFile::exists(work_ + QStringLiteral("/CRV98.LOG")));
  }

  void LoginRightWrongAndCancelled() {
    SetUpUser();
    // Limit the log to 50 KB and fill it with 100 KB: a logged-in run trims it at exit.
    Context ctx;
    // Settings are written directly with a fresh Context, for the next login run to read back.
    QCOMPARE(StoreRegDword(ctx, kRegProduct, "General", "Limit LogFile Size", 1), 1);
    QCOMPARE(StoreRegDword(ctx, kRegProduct, "General", "Maximal LogFile Size", 50), 1);
    QCOMPARE(StoreRegDword(ctx, kRegProduct, "Wipe", "Wipe Passes", 7), 1);
    // 100 KB of filler against a 50 KB limit: the trimmed log at exit must be exactly 50 * 1024
    // bytes.
    WriteBytes(work_.toStdString() + "/CRV98.LOG", std::vector<uint8_t>(100 * 1024, 'x'));

    {  // A wrong password, then the right one typed with a 33rd character that cannot go in.
      Script s;
      // The second entry has 33 characters; the 33rd X does not go into the field, so the 32 typed
      // characters log in.
      s.logins = {QStringLiteral("wrong password"), kPassword32 + QStringLiteral("X")};
      Install(&s);
      DesktopProgram program;
      QCOMPARE(program.Start({}), 1);
      QCOMPARE(s.titles, (QStringList{"Enter your Login Password", "Enter your Login Password"}));
      QCOMPARE(s.messages, QStringList{"OnOK()|Wrong Login Key"});
      QCOMPARE(s.icons, QList<QMessageBox::Icon>{QMessageBox::Critical});
      // 0 at the first ask; 14 at the second, the length of "wrong password", selected whole so
      // typing replaces it.
      QCOMPARE(s.selected_on_ask, (QList<int>{0, 14}));  // the wrong text selected, whole
      QCOMPARE(s.dialogs[0], s.dialogs[1]);
      QVERIFY(g_logged_in);
      QCOMPARE(g_settings.wipe.wipe_passes, 7u);  // the stored settings
      // The filler replaced the first run's log, so the single key line is this run's own.
      QVERIFY(Lines(program.log()->path).filter(QStringLiteral("Login Key = ")).size() == 1);
      QSignalSpy finished(&program, &DesktopProgram::finished);
      program.Shutdown();
      QCOMPARE(finished.size(), 1);
      // finished is emitted once, with exit code 0.
      QCOMPARE(finished[0][0].toInt(), 0);
      std::vector<uint8_t> log = ReadBytes(work_.toStdString() + "/CRV98.LOG");
      QCOMPARE(log.size(), size_t(50 * 1024));
      // The last 40 bytes end with the stop line's closing " ***" and CRLF, so the trimming kept
      // the end of the file.
      std::string tail(log.end() - 40, log.end());
      QVERIFY(tail.find(" ***\r\n") == tail.size() - 6);
      QVERIFY(std::string(log.begin(), log.end()).find("*** Program stopped at ") !=
              std::string::npos);
    }
    {  // Cancelled: the built-in defaults, no key listing, the whole run.
      Script s;
      s.logins = {kCancel};
      Install(&s);
      DesktopProgram program;
      QCOMPARE(program.Start({}), 1);
      QVERIFY(!g_logged_in);
      // Without a login the stored values are not used: 3 passes and no log limit come from the
      // defaults, not the 7 and 1 stored above.
      QCOMPARE(g_settings.wipe.wipe_passes, 3u);
      QCOMPARE(g_settings.general.limit_log_size, 0u);
      QStringList lines = Lines(program.log()->path);
      // The working copy carries the earlier log, so its one key line is the previous run's; this
      // run adds none and ends at its version line.
      QVERIFY(lines.filter(QStringLiteral("Login Key = ")).size() == 1);  // the earlier run's
      QVERIFY(lines.back().startsWith(QStringLiteral("Corvid 98, Version: ")));
      QVERIFY(program.window()->isVisible());
      program.Shutdown();
    }
  }

  void ExitByEscapeWritesTheStopLineAndMerges() {
    SetUpUser();
    Script s;
    s.logins = {kPassword32};
    Install(&s);
    DesktopProgram program;
    QCOMPARE(program.Start({}), 1);
    const std::string working_copy = program.log()->path;
    QSignalSpy finished(&program, &DesktopProgram::finished);
    // Escape on the tab bar ends the program, and finished has fired by the time keyClick returns.
    QTest::keyClick(program.window()->tab_control()->tabBar(), Qt::Key_Escape);
    QCOMPARE(finished.size(), 1);
    // At exit the working copy is merged into CRV98.LOG and removed.
    QVERIFY(!QFile::exists(QString::fromStdString(working_copy)));
    QStringList lines = Lines(work_.toStdString() + "/CRV98.LOG");
    QVERIFY(lines.size() >= 2);
    QVERIFY(lines.back().startsWith(QStringLiteral("*** Program stopped at ")));
    // The first run's lines, then this run's start, version, keys and stop.
    QCOMPARE(lines.filter(QStringLiteral("*** Program started at ")).size(), 2);
    QCOMPARE(lines.filter(QStringLiteral("*** Program stopped at ")).size(), 2);
    QTRY_VERIFY(!program.window());
  }

  void DecryptOptionOpensTheWizardWithItsList() {
    SetUpUser();
    WriteBytes(work_.toStdString() + "/my file.crv98", {1});
    struct Case {
      std::vector<std::string> args;
      std::string list;
    };
    const std::string dir = work_.toStdString();
    // First case: the missing name is dropped. Second: a relative and an absolute name of the same
    // file are both listed, so duplicates are not merged. Third: no existing file gives an empty
    // list.
    const Case cases[] = {
        {{"-d", "my file.crv98", "missing.crv98"}, dir + "/my file.crv98\n"},
        {{"-d", "\"my file.crv98\" \"" + dir + "/my file.crv98\""},
         dir + "/my file.crv98\n" + dir + "/my file.crv98\n"},
        {{"-d", "none.crv98"}, ""},
    };
    for (const Case& c : cases) {
      Script s;
      s.logins = {kPassword32};
      Install(&s);
      std::string list_seen;
      uint32_t load_list = 0;
      QWidget* owner = nullptr;
      // Takes the wizard's place and captures the owner and the settings it would read when
      // opened.
      SetCommandWindow(kCmdDecryptionWizard, [&](QWidget* w) {
        owner = w;
        list_seen = g_settings.decryption.list_file;
        load_list = g_settings.decryption.load_list;
      });
      DesktopProgram program;
      QCOMPARE(program.Start(c.args), 1);
      QVERIFY(program.started_with_files());
      // The wizard opens after Start returns, so the test waits for the hook to run.
      QTRY_VERIFY(owner != nullptr);
      QCOMPARE(owner, static_cast<QWidget*>(program.window()));
      QCOMPARE(list_seen, program.list_path());
      QCOMPARE(load_list, 1u);
      std::vector<uint8_t> bytes = ReadBytes(list_seen);
      QCOMPARE(std::string(bytes.begin(), bytes.end()), c.list);
      program.Shutdown();
      QVERIFY(!QFile::exists(QString::fromStdString(list_seen)));  // deleted at exit
    }
  }

  void WithoutDecryptOptionNoWizardOpens() {
    SetUpUser();
    Script s;
    s.logins = {kPassword32};
    Install(&s);
    bool opened = false;
    SetCommandWindow(kCmdDecryptionWizard, [&](QWidget*) { opened = true; });
    DesktopProgram program;
    // -p 12 falls back to speed 5 as in the command-line tests, and without -d no wizard opens and
    // load_list keeps its default.
    QCOMPARE(program.Start({"-p", "12"}), 1);
    // Lets any queued opening of the wizard run before checking that none happened.
    QCoreApplication::processEvents();
    QVERIFY(!opened);
    QVERIFY(!program.started_with_files());
    QCOMPARE(program.window()->speed(kTabWizards), 5);
    QCOMPARE(program.window()->current_page()->picture()->speed(), 5);
    QCOMPARE(g_settings.decryption.load_list, g_default_settings.decryption.load_list);
    program.Shutdown();
  }

  void SpeedOptionSetsEveryPage() {
    SetUpUser();
    Script s;
    s.logins = {kPassword32};
    Install(&s);
    DesktopProgram program;
    // -p 0 reaches every page: both the picture and the speed bar of each tab read 0.
    QCOMPARE(program.Start({"-p", "0"}), 1);
    for (int tab = 0; tab < kTabCount; ++tab) {
      program.window()->ShowTab(tab);
      QCOMPARE(program.window()->current_page()->picture()->speed(), 0);
      QCOMPARE(program.window()->current_page()->speed_bar()->value(), 0);
    }
    program.Shutdown();
  }

 private:
  // A user set up by a first run with kPassword32, whose program has ended.
  void SetUpUser() {
    Script s;
    s.first_run = {{kPassword32, kPassword32}};
    Install(&s);
    DesktopProgram program;
    QCOMPARE(program.Start({}), 1);
    program.Shutdown();
    // The hook is removed so the caller's Install decides the answers of its own start.
    SetModalHook(nullptr);
  }

  // Recreated in init for each test and reset in cleanup, which deletes its folders.
  std::unique_ptr<QTemporaryDir> dir_;
  QString work_;
};

QTEST_MAIN(TestDesktopProgram)
#include "test_desktop_program.moc"
