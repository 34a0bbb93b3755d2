// The main window "Corvid 98": the tab control with its four tabs, one live tab page at a time,
// the buttons About, Exit and Help, the context menu "CRV98" and the keyboard rules of the tabs.
#pragma once
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>
#include <array>

#include "tab_page.h"

namespace crv {

enum TabIndex { kTabWizards = 0, kTabSettings = 1, kTabView = 2, kTabInfo = 3, kTabCount = 4 };

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // speed: the first speed position of every tab page.
  explicit MainWindow(int speed = 5);
  ~MainWindow() override;

  // Creates the page of the "Wizards" tab; before this the tabs have no pages.
  void CreatePages();
  // Selects tab: the current page is destroyed and the new tab's page created; the focus goes
  // to the tab control.
  void ShowTab(int tab);
  int current_tab() const;
  TabPage* current_page() const { return page_; }
  // A main window or page command (commands.h).
  void RunCommand(int command);
  // The help topic of tab.
  static int TabHelpTopic(int tab);
  // The context menu "CRV98": the four tabs (the current one checked), About, Help and Exit.
  QMenu* BuildContextMenu();

  QTabWidget* tab_control() const { return tabs_; }
  QPushButton* about_button() const { return about_; }
  QPushButton* exit_button() const { return exit_; }
  QPushButton* help_button() const { return help_; }
  int speed(int tab) const { return speeds_[tab]; }

  // Lets the next close request close the window (the shutdown sequence has run).
  void AllowClose() { close_allowed_ = true; }

 signals:
  // Exit button, Escape, Alt+X, the context menus or the close button: the owner runs the
  // shutdown sequence.
  void exitRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void MoveTab(int delta);
  void OnTabChanged(int tab);

  QTabWidget* tabs_;
  std::array<QWidget*, kTabCount> holders_{};
  TabPage* page_ = nullptr;
  QPushButton* about_;
  QPushButton* exit_;
  QPushButton* help_;
  std::array<int, kTabCount> speeds_;
  bool pages_ready_ = false;
  bool close_allowed_ = false;
};

}  // namespace crv
