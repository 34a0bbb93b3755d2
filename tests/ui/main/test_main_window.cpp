// The main window offscreen: tabs, pages and their buttons, the keyboard rules, the context
// menus, help and About, the picture panel, and the login dialogs' fields.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include "about_dialog.h"
#include "commands.h"
#include "first_run_dialog.h"
#include "help_window.h"
#include "info_page.h"
#include "login_password_dialog.h"
#include "main_window.h"
#include "modal_hook.h"
#include "settings_page.h"
#include "view_page.h"
#include "wizards_page.h"

using namespace crv;

namespace {
struct PageButtons {
  int tab;
  QStringList texts;
};
}  // namespace

class TestMainWindow : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // A fresh window is built for every test function, so state left by one test cannot leak into
    // the next; the pages must exist before the window is shown.
    window_ = new MainWindow;
    window_->CreatePages();
    window_->show();
    window_->activateWindow();  // the Alt shortcuts work in the active window
    // Waiting for activation matters because key clicks sent before the window is active can miss
    // the Alt mnemonics and the tab shortcuts.
    QVERIFY(QTest::qWaitForWindowActive(window_));
  }
  void cleanup() {
    // Both hooks are process-wide, so they are cleared here; otherwise a later test would still
    // route modal dialogs or the encryption wizard's window through this test's lambdas.
    SetModalHook(nullptr);
    SetCommandWindow(kCmdEncryptionWizard, nullptr);
    // Without this call, closing only emits exitRequested and keeps the window open (see
    // ExitKeysAndCommands), so the window must be allowed to close before it is deleted.
    window_->AllowClose();
    delete window_;
  }

  void TabsAndButtons() {
    QCOMPARE(window_->windowTitle(), QStringLiteral("Corvid 98"));
    QTabBar* bar = window_->tab_control()->tabBar();
    const QStringList captions = {"Wi&zards", "&Settings", "&View", "&Info"};
    const QStringList tips = {"Wizards", "Settings", "View", "Info"};
    QCOMPARE(bar->count(), 4);
    for (int tab = 0; tab < 4; ++tab) {
      QCOMPARE(bar->tabText(tab), captions[tab]);
      QCOMPARE(bar->tabToolTip(tab), tips[tab]);
      // Each tab takes a quarter of the tab control's width minus one pixel; for example, a
      // 400-pixel-wide control gives four tabs 99 pixels wide.
      QCOMPARE(bar->tabRect(tab).width(), window_->tab_control()->width() / 4 - 1);
    }
    QCOMPARE(window_->about_button()->text(), QStringLiteral("&About"));
    QCOMPARE(window_->exit_button()->text(), QStringLiteral("E&xit"));
    QCOMPARE(window_->help_button()->text(), QStringLiteral("&Help"));

    const PageButtons pages[] = {
        {kTabWizards, {"&Encryption Wizard", "&Decryption Wizard", "&Wipe Wizard"}},
        {kTabSettings,
         {"&Encryption Settings", "&Decryption Settings", "&Wipe Settings", "&Login Password",
          "&Key File"}},
        {kTabView, {"View &Log File", "View &Registry Entries"}},
        {kTabInfo, {"&Help Contents", "&Problem Report", "&Updates from Internet"}},
    };
    for (const PageButtons& page : pages) {
      // Showing a tab rebuilds its page, so current_page() must be read again after every ShowTab.
      window_->ShowTab(page.tab);
      QStringList texts;
      for (QPushButton* b : window_->current_page()->buttons()) {
        texts << b->text();
        // Each page button carries its command id in the "command" property, and that id decides
        // which of the three availability rules applies to it.
        int command = b->property("command").toInt();
        // Without a window, a button is there but disabled, and says why.
        if (command == kCmdHelpContents) {
          QVERIFY(b->isEnabled());
        } else if (command == kCmdUpdates) {
          QVERIFY(!b->isEnabled());
          QVERIFY(b->toolTip().contains(QStringLiteral("no internet interface")));
        } else {
          QVERIFY(!b->isEnabled());
          QCOMPARE(b->toolTip(), QStringLiteral("Not available in this version"));
        }
      }
      QCOMPARE(texts, page.texts);
      QStringList menu = window_->current_page()->ContextMenuTexts();
      // The page's context menu lists the page's own buttons, then a separator (an empty text),
      // then the window-wide About, Help and Exit entries.
      QCOMPARE(menu, (page.texts + QStringList{QString(), "&About", "&Help", "E&xit"}));
    }
  }

  void ButtonWithAWindowOpensIt() {
    QWidget* owner = nullptr;
    // Registering a window for the command is what enables its button; the lambda records the
    // owner that the button hands over when it is clicked.
    SetCommandWindow(kCmdEncryptionWizard, [&](QWidget* w) { owner = w; });
    // Leaving the Wizards tab destroys its page, and coming back builds a new one that reads the
    // registration made above.
    window_->ShowTab(kTabSettings);
    window_->ShowTab(kTabWizards);  // a new page sees the window
    QPushButton* button = window_->current_page()->button(kCmdEncryptionWizard);
    QVERIFY(button->isEnabled());
    QCOMPARE(button->toolTip(), QStringLiteral("Encrypt files and folders step by step"));
    QTest::keyClick(window_, Qt::Key_E, Qt::AltModifier);  // a mnemonic clicks animated
    // QTRY_COMPARE is used because the mnemonic triggers an animated click, which reaches the
    // callback only after the event loop has run.
    QTRY_COMPARE(owner, static_cast<QWidget*>(window_));
  }

  void KeysSwitchTabsWithWrapAround() {
    QTabBar* bar = window_->tab_control()->tabBar();
    struct Step {
      QWidget* target;
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      int tab;
    };
    // Each step starts on the tab the previous step left, beginning on Wizards; Left and Right
    // wrap around the ends, Ctrl+Tab and Ctrl+Shift+Backtab cycle through the tabs, and the Alt
    // keys follow the mnemonics in the tab captions.
    const Step steps[] = {
        {bar, Qt::Key_Left, Qt::NoModifier, kTabInfo},      // from Wizards back to Info
        {bar, Qt::Key_Right, Qt::NoModifier, kTabWizards},  // from Info on to Wizards
        {bar, Qt::Key_Right, Qt::KeypadModifier, kTabSettings},
        {window_, Qt::Key_Tab, Qt::ControlModifier, kTabView},
        {window_, Qt::Key_Tab, Qt::ControlModifier, kTabInfo},
        {window_, Qt::Key_Tab, Qt::ControlModifier, kTabWizards},
        {window_, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, kTabInfo},
        {window_, Qt::Key_Z, Qt::AltModifier, kTabWizards},
        {window_, Qt::Key_S, Qt::AltModifier, kTabSettings},
        {window_, Qt::Key_V, Qt::AltModifier, kTabView},
        {window_, Qt::Key_I, Qt::AltModifier, kTabInfo},
    };
    for (const Step& step : steps) {
      // QPointer becomes null when the page it watches is deleted, which is how the test sees that
      // switching tabs destroys the old page.
      QPointer<TabPage> old_page = window_->current_page();
      QTest::keyClick(step.target, step.key, step.modifiers);
      QCOMPARE(window_->current_tab(), step.tab);
      QVERIFY(!old_page);  // the page of the tab left is destroyed
      // A new page must sit exactly three parent levels below the tab control, that is, inside the
      // tab control's own widget stack.
      QCOMPARE(window_->current_page()->parentWidget()->parentWidget()->parentWidget(),
               window_->tab_control());
      // Keyboard focus stays on the tab bar after every kind of switch, so a further arrow key
      // keeps moving between tabs.
      QVERIFY(bar->hasFocus());
    }
    QVERIFY(qobject_cast<InfoPage*>(window_->current_page()));
  }

  void KeysMoveTheFocus() {
    QTabBar* bar = window_->tab_control()->tabBar();
    bar->setFocus();
    // Up from the tab bar moves the focus to the window's Help button.
    QTest::keyClick(bar, Qt::Key_Up);
    QVERIFY(window_->help_button()->hasFocus());
    window_->ShowTab(kTabInfo);
    // Tab from the bar moves into the page; on the Info tab the first button reached is Help
    // Contents.
    QTest::keyClick(bar, Qt::Key_Tab);
    QVERIFY(window_->current_page()->button(kCmdHelpContents)->hasFocus());
  }

  void ExitKeysAndCommands() {
    QSignalSpy exit(window_, &MainWindow::exitRequested);
    // Escape on the tab bar emits exitRequested directly, so the count can be checked at once; the
    // Alt+X click below is animated and needs QTRY.
    QTest::keyClick(window_->tab_control()->tabBar(), Qt::Key_Escape);
    QCOMPARE(exit.size(), 1);
    QTest::keyClick(window_, Qt::Key_X, Qt::AltModifier);
    QTRY_COMPARE(exit.size(), 2);
    window_->RunCommand(kCmdCancel);
    QCOMPARE(exit.size(), 3);
    // A close request counts as one more exit request and leaves the window visible; that is why
    // cleanup() has to call AllowClose.
    window_->close();  // the close button asks for the shutdown too, and stays open until then
    QCOMPARE(exit.size(), 4);
    QVERIFY(window_->isVisible());
  }

  void ContextMenuChecksTheCurrentTab() {
    window_->ShowTab(kTabView);
    // BuildContextMenu returns a new menu each time, which the caller owns; unique_ptr deletes it,
    // and the reset below deletes the old menu.
    std::unique_ptr<QMenu> menu(window_->BuildContextMenu());
    QStringList texts;
    QString checked;
    for (QAction* action : menu->actions()) {
      texts << action->text();
      if (action->isChecked()) checked = action->text();
    }
    // In this menu the Settings tab appears as "&Options"; the four tab entries come first and are
    // checkable, with the current tab checked.
    QCOMPARE(texts, (QStringList{"Wi&zards", "&Options", "&View", "&Info", "", "&About", "&Help",
                                 "E&xit"}));
    QCOMPARE(checked, QStringLiteral("&View"));
    // Triggering a tab entry switches to that tab; the check marks change only in a menu built
    // afterwards.
    menu->actions()[1]->trigger();  // "&Options"
    QCOMPARE(window_->current_tab(), int(kTabSettings));
    menu.reset(window_->BuildContextMenu());
    QVERIFY(menu->actions()[1]->isChecked());
    QVERIFY(!menu->actions()[2]->isChecked());
  }

  void HelpPerTab() {
    const int topics[] = {10, 50, 110, 140};
    const QStringList titles = {"The Wizards tab", "The Settings tab", "The View tab",
                                "The Info tab"};
    for (int tab = 0; tab < 4; ++tab) {
      window_->ShowTab(tab);
      // Any help window left from the previous tab is closed first, so the window checked below is
      // the one opened for this tab; closing is deferred, hence QTRY.
      if (HelpWindow::Current()) {
        HelpWindow::Current()->close();
        QTRY_VERIFY(!HelpWindow::Current());
      }
      window_->activateWindow();  // the help window had the focus
      QVERIFY(QTest::qWaitForWindowActive(window_));
      // On the Info tab both "&Help" and "&Help Contents" use H; Alt+H must reach the window's
      // Help button, which opens the tab's own topic (140) and not the contents.
      QTest::keyClick(window_, Qt::Key_H, Qt::AltModifier);  // on Info too: the window's Help
      QTRY_VERIFY(HelpWindow::Current() && HelpWindow::Current()->isVisible());
      HelpWindow* help = HelpWindow::Current();
      // The topics follow the tab order: Wizards 10, Settings 50, View 110, Info 140.
      QTRY_COMPARE(help->topic(), topics[tab]);
      QCOMPARE(help->browser()->documentTitle(), titles[tab]);
    }
    // The page's Help Contents button shows kHelpContents in the current help window; a direct
    // click needs no waiting.
    window_->current_page()->button(kCmdHelpContents)->click();
    QCOMPARE(HelpWindow::Current()->topic(), int(kHelpContents));
    QCOMPARE(HelpWindow::Current()->browser()->documentTitle(), QStringLiteral("Corvid 98 Help"));
  }

  void EveryHelpTopicHasItsPage() {
    for (int topic : {10, 50, 110, 140, 212, 213, 219}) {
      // A topic number maps to the page file "<topic>.html"; a number with no page, such as 999,
      // falls back to "index.html".
      QUrl url = HelpPageUrl(topic);
      QCOMPARE(url.fileName(), QStringLiteral("%1.html").arg(topic));
      HelpWindow* help = HelpWindow::Show(topic, window_);
      QVERIFY(!help->browser()->documentTitle().isEmpty());
      // A non-empty title plus more than 300 characters of text shows that a real page loaded
      // rather than an empty or error document.
      QVERIFY(help->browser()->toPlainText().size() > 300);
    }
    QCOMPARE(HelpPageUrl(999).fileName(), QStringLiteral("index.html"));
  }

  void AboutShowsNameAndVersion() {
    QStringList seen;
    // The modal hook receives the About dialog in place of a blocking exec; accepting it lets the
    // key handler return, and the dialog's title and label texts are recorded for the checks.
    SetModalHook([&](QWidget* w) {
      seen << w->windowTitle();
      for (QLabel* label : w->findChildren<QLabel*>()) seen << label->text();
      static_cast<QDialog*>(w)->accept();
    });
    QTest::keyClick(window_, Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(seen.contains(QStringLiteral("About Corvid 98")));
    QVERIFY(seen.contains(QStringLiteral("Version 1.0.0001")));
  }

  void FixedSizeWithoutMaximize() {
    // Equal minimum and maximum sizes fix the window's size; the maximize hint is cleared while
    // minimize stays.
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    QVERIFY(!(window_->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window_->windowFlags() & Qt::WindowMinimizeButtonHint);
  }

  void PicturePanelSpeedAndSteps() {
    // Speed position 0 gives period 0, meaning no animation (see setValue(0) below); from position
    // 1 the period halves from 2048 down to 16, and positions 9 and 10 both give 1.
    const int periods[] = {0, 2048, 1024, 512, 256, 128, 64, 32, 16, 1, 1};
    for (int position = 0; position <= 10; ++position)
      QCOMPARE(PicturePanel::StepPeriod(position), periods[position]);
    PicturePanel* picture = window_->current_page()->picture();
    QVERIFY(!picture->reads_screen());  // offscreen: the program's own picture
    // The page starts its first step 50 ms after opening, so the animation is only waited for, not
    // expected at once.
    QTRY_VERIFY(picture->animating());  // the first step 50 ms after the page opened
    window_->current_page()->speed_bar()->setValue(0);
    QVERIFY(!picture->animating());
    QCOMPARE(window_->speed(kTabWizards), 0);
    window_->ShowTab(kTabSettings);
    // Each tab stores its own speed: setting Wizards to 0 leaves Settings at 5, and the Wizards
    // page rebuilt afterwards reads back 0 from the window.
    QCOMPARE(window_->current_page()->picture()->speed(), 5);  // each tab keeps its own
    window_->ShowTab(kTabWizards);
    QCOMPARE(window_->current_page()->speed_bar()->value(), 0);

    // The window drifts by (1, 1) and turns back at the edges of the source.
    picture = window_->current_page()->picture();
    // room is how far the visible area can move inside the source picture; offsets may overshoot
    // it by at most 10 pixels in each direction.
    const QSize room = picture->source_size() - picture->contentsRect().size();
    QPoint last = picture->offset();
    int turns = 0;
    // With at most one pixel of movement per axis per step, width+height+10 steps are more than
    // enough to reach the bottom edge, where y must start to decrease and count as a turn.
    for (int i = 0; i < room.width() + room.height() + 10; ++i) {
      picture->Step();
      QPoint now = picture->offset();
      QVERIFY(now.x() >= 0 && now.y() >= 0);
      QVERIFY(now.x() <= room.width() + 10 && now.y() <= room.height() + 10);
      QVERIFY(std::abs(now.x() - last.x()) <= 1 && std::abs(now.y() - last.y()) <= 1);
      turns += now.y() < last.y();
      last = now;
    }
    QVERIFY(turns > 0);
  }

  void LoginFieldsTakeAtMost32Characters() {
    LoginPasswordDialog login(window_);
    QCOMPARE(login.windowTitle(), QStringLiteral("Enter your Login Password"));
    // Typing 40 characters checks the 32-character limit: the field keeps the first 32, and
    // Password() returns the same 32 characters.
    QTest::keyClicks(login.password_field(), QString(40, QLatin1Char('a')));
    QCOMPARE(login.password_field()->text().size(), 32);
    QCOMPARE(login.password_field()->echoMode(), QLineEdit::Password);
    QCOMPARE(login.Password().str(), std::string(32, 'a'));
    QCOMPARE(login.findChild<QPushButton*>("cancel")->text(), QStringLiteral("&Cancel"));
    QCOMPARE(login.findChild<QPushButton*>("help")->text(), QStringLiteral("&Help"));
    QCOMPARE(login.findChild<QPushButton*>("ok")->text(), QStringLiteral("OK"));
    // F1 in the login dialog opens the help window on the login topic, just as the dialog's Help
    // button does.
    QTest::keyClick(&login, Qt::Key_F1);
    QCOMPARE(HelpWindow::Current()->topic(), int(kHelpLogin));

    FirstRunDialog first(window_);
    QCOMPARE(first.windowTitle(), QStringLiteral("Please choose your Login Password"));
    // The first-run confirmation field has the same limit: 33 typed characters leave 32.
    QTest::keyClicks(first.confirmation_field(), QString(33, QLatin1Char('b')));
    QCOMPARE(first.confirmation_field()->text().size(), 32);
    first.findChild<QPushButton*>("help")->click();
    QCOMPARE(HelpWindow::Current()->topic(), int(kHelpFirstRun));
  }

 private:
  MainWindow* window_ = nullptr;
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
