// The main window and its tab control.
#include "main_window.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QTabBar>
#include <QVBoxLayout>

#include "about_dialog.h"
#include "app_icon.h"
#include "commands.h"
#include "help_window.h"
#include "info_page.h"
#include "settings_page.h"
#include "view_page.h"
#include "wizards_page.h"

namespace crv {

namespace {
// Client size; the tab control takes the same share of it as the original's dialog units:
// 5/320 and 5/270 from the corner, 310/320 by 230/270 of the area.
constexpr int kClientWidth = 560;
constexpr int kClientHeight = 472;

// Tabs a quarter of the bar's width minus one.
class QuarterTabBar : public QTabBar {
 public:
  // width is the tab control's width. With the 542 pixels the main window passes, each tab is
  // 542/4-1 = 134 pixels wide.
  QuarterTabBar(int width, QWidget* parent) : QTabBar(parent), width_(width) {}

 protected:
  QSize tabSizeHint(int index) const override {
    // Only the width is forced; the height comes from the style's own hint.
    return QSize(width_ / 4 - 1, QTabBar::tabSizeHint(index).height());
  }

 private:
  int width_;
};

class TabControl : public QTabWidget {
 public:
  TabControl(int width, QWidget* parent) : QTabWidget(parent) {
    setTabBar(new QuarterTabBar(width, this));
  }
};

// These four tables are indexed by TabIndex, so their order must stay Wizards, Settings, View,
// Info.
const char* const kTabTexts[kTabCount] = {"Wi&zards", "&Settings", "&View", "&Info"};
const char* const kTabTips[kTabCount] = {"Wizards", "Settings", "View", "Info"};
const int kTabCommands[kTabCount] = {kCmdWizardsTab, kCmdSettingsTab, kCmdViewTab, kCmdInfoTab};
const char* const kMenuTexts[kTabCount] = {"Wi&zards", "&Options", "&View", "&Info"};
}  // namespace

MainWindow::MainWindow(int speed)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("main-window"));
  setWindowTitle(QStringLiteral("Corvid 98"));
  setWindowIcon(AppIcon());
  // Every tab starts at the command-line speed; each tab later keeps its own position through
  // speedChanged.
  speeds_.fill(speed);
  setFixedSize(kClientWidth, kClientHeight);

  // With 560 by 472 and integer division this is QRect(8, 8, 542, 402).
  const QRect tab_area(kClientWidth * 5 / 320, kClientHeight * 5 / 270, kClientWidth * 310 / 320,
                       kClientHeight * 230 / 270);
  tabs_ = new TabControl(tab_area.width(), this);
  tabs_->setObjectName(QStringLiteral("tabs"));
  tabs_->setGeometry(tab_area);
  for (int tab = 0; tab < kTabCount; ++tab) {
    // Each tab gets an empty holder with zero margins. The page is created into it later, only
    // while its tab is shown.
    holders_[tab] = new QWidget;
    auto* layout = new QVBoxLayout(holders_[tab]);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_->addTab(holders_[tab], tr(kTabTexts[tab]));
    tabs_->setTabToolTip(tab, tr(kTabTips[tab]));
  }
  // The filter on the tab bar handles the arrow and Tab keys there (see eventFilter).
  tabs_->tabBar()->installEventFilter(this);
  connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::OnTabChanged);

  about_ = new QPushButton(tr("&About"), this);
  exit_ = new QPushButton(tr("E&xit"), this);
  help_ = new QPushButton(tr("&Help"), this);
  about_->setObjectName(QStringLiteral("about"));
  exit_->setObjectName(QStringLiteral("exit"));
  help_->setObjectName(QStringLiteral("help"));
  about_->setToolTip(tr("About Corvid 98"));
  exit_->setToolTip(tr("End Corvid 98"));
  help_->setToolTip(tr("Help for this tab"));
  const int button_width = 100, button_height = 30;
  // Centres the buttons between the tab area and the bottom edge. bottom() is 409, so y = 409 +
  // (472-409-30)/2 = 425.
  const int button_y = tab_area.bottom() + (kClientHeight - tab_area.bottom() - button_height) / 2;
  about_->setGeometry(tab_area.left(), button_y, button_width, button_height);
  // Help is right-aligned with the tab area at x = 549+1-100 = 450, and Exit sits 8 pixels to its
  // left at x = 342.
  help_->setGeometry(tab_area.right() + 1 - button_width, button_y, button_width, button_height);
  exit_->setGeometry(help_->x() - 8 - button_width, button_y, button_width, button_height);
  for (QPushButton* b : {about_, exit_, help_}) b->setAutoDefault(false);
  connect(about_, &QPushButton::clicked, this, [this] { RunCommand(kCmdAbout); });
  connect(exit_, &QPushButton::clicked, this, [this] { RunCommand(kCmdExit); });
  connect(help_, &QPushButton::clicked, this, [this] { RunCommand(kCmdHelp); });
  setTabOrder(tabs_->tabBar(), about_);
  setTabOrder(about_, exit_);
  setTabOrder(exit_, help_);

  // The tab keys work wherever the focus is in the window.
  auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
  connect(next, &QShortcut::activated, this, [this] { MoveTab(1); });
  // Ctrl+Shift+Tab may arrive as Tab or Backtab, with or without the Shift modifier, so every form
  // is bound to the previous tab.
  for (QKeySequence back : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                            QKeySequence(Qt::CTRL | Qt::Key_Backtab)}) {
    auto* previous = new QShortcut(back, this);
    connect(previous, &QShortcut::activated, this, [this] { MoveTab(-1); });
  }
}

MainWindow::~MainWindow() = default;

void MainWindow::CreatePages() {
  // This flag must be set before OnTabChanged runs, because earlier currentChanged signals, such
  // as those from addTab, are ignored.
  pages_ready_ = true;
  // If the index changes, currentChanged builds the page and the direct call builds it again. If
  // it is already 0, no signal comes and the direct call is the only one.
  tabs_->setCurrentIndex(kTabWizards);
  OnTabChanged(kTabWizards);
}

int MainWindow::current_tab() const {
  return tabs_->currentIndex();
}

void MainWindow::ShowTab(int tab) {
  // Indexes outside 0 to 3 are ignored.
  if (tab < 0 || tab >= kTabCount) return;
  if (tab == tabs_->currentIndex())
    OnTabChanged(tab);  // selecting the shown tab creates its page anew, too
  else
    tabs_->setCurrentIndex(tab);
}

void MainWindow::MoveTab(int delta) {
  // Wraps around both ends: from Wizards (0) with -1 gives (0-1+4)%4 = 3, Info; from Info with +1
  // gives 0.
  ShowTab((current_tab() + delta + kTabCount) % kTabCount);
}

void MainWindow::OnTabChanged(int tab) {
  // currentChanged reports -1 when the tab control has no current tab.
  if (!pages_ready_ || tab < 0) return;
  // Only one page exists at a time. Deleting it also drops its signal connections and buttons.
  delete page_;
  page_ = nullptr;
  TabPage* page = nullptr;
  switch (tab) {
    case kTabWizards:
      page = new WizardsPage(holders_[tab], speeds_[tab]);
      break;
    case kTabSettings:
      page = new SettingsPage(holders_[tab], speeds_[tab]);
      break;
    case kTabView:
      page = new ViewPage(holders_[tab], speeds_[tab]);
      break;
    // Info and any other index get the Info page.
    default:
      page = new InfoPage(holders_[tab], speeds_[tab]);
  }
  holders_[tab]->layout()->addWidget(page);
  connect(page, &TabPage::command, this, &MainWindow::RunCommand);
  // Capturing tab stores the position for the tab that built the page, so the tab's next page
  // starts there.
  connect(page, &TabPage::speedChanged, this,
          [this, tab](int position) { speeds_[tab] = position; });
  // Tab from the tab control goes into the page, and from the page's last button to About.
  if (!page->buttons().empty()) {
    QWidget* previous = tabs_->tabBar();
    for (QPushButton* b : page->buttons()) {
      setTabOrder(previous, b);
      previous = b;
    }
    setTabOrder(previous, page->speed_bar());
    setTabOrder(page->speed_bar(), about_);
  }
  page_ = page;
  page->show();
  tabs_->tabBar()->setFocus();
}

int MainWindow::TabHelpTopic(int tab) {
  static const int topics[kTabCount] = {kHelpWizards, kHelpSettings, kHelpView, kHelpInfo};
  // An index outside 0 to 3 gives the contents topic.
  return tab >= 0 && tab < kTabCount ? topics[tab] : int(kHelpContents);
}

// Tab commands select a page. Page buttons arrive here through TabPage::command, and any command
// without a case goes to its attached window, if it has one.
void MainWindow::RunCommand(int command) {
  switch (command) {
    case kCmdWizardsTab:
      ShowTab(kTabWizards);
      break;
    case kCmdSettingsTab:
      ShowTab(kTabSettings);
      break;
    case kCmdViewTab:
      ShowTab(kTabView);
      break;
    case kCmdInfoTab:
      ShowTab(kTabInfo);
      break;
    case kCmdAbout:
      AboutDialog::Run(this);
      break;
    case kCmdHelp:
      HelpWindow::Show(TabHelpTopic(current_tab()), this);
      break;
    case kCmdHelpContents:
      HelpWindow::Show(kHelpContents, this);
      break;
    case kCmdFocusHelp:
      help_->setFocus();
      break;
    case kCmdExit:
    // Cancel (2) ends the program just like Exit.
    case kCmdCancel:
      emit exitRequested();
      break;
    case kCmdUpdates:
      break;  // no internet interface
    default:
      OpenCommandWindow(command, this);
  }
}

QMenu* MainWindow::BuildContextMenu() {
  // A new menu is built for each request, so the checked entry always matches the current tab.
  auto* menu = new QMenu(QStringLiteral("CRV98"), this);
  auto* group = new QActionGroup(menu);
  group->setExclusive(true);
  for (int tab = 0; tab < kTabCount; ++tab) {
    QAction* action = menu->addAction(tr(kMenuTexts[tab]));
    action->setCheckable(true);
    action->setChecked(tab == current_tab());
    group->addAction(action);
    int command = kTabCommands[tab];
    connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
  }
  menu->addSeparator();
  const std::pair<int, const char*> rest[] = {
      {kCmdAbout, "&About"}, {kCmdHelp, "&Help"}, {kCmdExit, "E&xit"}};
  for (const auto& [command, text] : rest) {
    // A structured binding cannot be captured by a lambda before C++20, hence the copy.
    int c = command;
    connect(menu->addAction(tr(text)), &QAction::triggered, this, [this, c] { RunCommand(c); });
  }
  return menu;
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = BuildContextMenu();
  // A menu is built per popup, so each one deletes itself when closed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tabs_->tabBar() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is masked off so the number-pad arrows act like the plain ones.
    Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier) {
      switch (key->key()) {
        case Qt::Key_Left:
          MoveTab(-1);
          return true;
        case Qt::Key_Right:
          MoveTab(1);
          return true;
        case Qt::Key_Up:
          RunCommand(kCmdFocusHelp);
          return true;
        // Tab moves to the first enabled page button, or to the speed bar when all buttons are
        // disabled. Without buttons, the default handling runs.
        case Qt::Key_Tab:
          if (page_ && !page_->buttons().empty()) {
            for (QPushButton* b : page_->buttons())
              if (b->isEnabled()) {
                b->setFocus(Qt::TabFocusReason);
                return true;
              }
            page_->speed_bar()->setFocus(Qt::TabFocusReason);
            return true;
          }
          break;
        default:
          break;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Escape acts as Exit, and F1 opens the current tab's help.
  if (event->key() == Qt::Key_Escape) {
    RunCommand(kCmdExit);
    return;
  }
  if (event->key() == Qt::Key_F1) {
    RunCommand(kCmdHelp);
    return;
  }
  QWidget::keyPressEvent(event);
}

// Until AllowClose, a close request is turned into exitRequested, so the shutdown sequence runs
// first. Shutdown then allows the close and repeats it.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (close_allowed_) {
    event->accept();
    return;
  }
  event->ignore();
  emit exitRequested();
}

void MainWindow::changeEvent(QEvent* event) {
  // Restore and maximise requests show the window normally; it cannot be sized.
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized))
    setWindowState(windowState() & ~Qt::WindowMaximized);
  QWidget::changeEvent(event);
}

}  // namespace crv
