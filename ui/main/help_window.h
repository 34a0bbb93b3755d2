// The help window: the HTML help pages compiled into the program, one per help topic number.
#pragma once
#include <QTextBrowser>
#include <QWidget>

namespace crv {

// Help topics the windows open.
enum HelpTopic : int {
  kHelpContents = 0,
  kHelpWizards = 10,
  kHelpSettings = 50,
  kHelpView = 110,
  kHelpInfo = 140,
  kHelpLogin = 212,
  kHelpFirstRun = 213,
  kHelpMail = 219,
};

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* owner);
  // Shows topic's page (the contents for a topic without a page).
  void ShowTopic(int topic);
  int topic() const { return topic_; }
  QTextBrowser* browser() const { return browser_; }

  // The one help window, shown at topic, above owner's window; it is created (or moved to a new
  // owner) as needed and lives as long as that owner.
  static HelpWindow* Show(int topic, QWidget* owner);
  // The open help window, or nullptr.
  static HelpWindow* Current();

 private:
  QTextBrowser* browser_;
  int topic_ = kHelpContents;
};

// The resource address of topic's page, or the contents page when the topic has none.
QUrl HelpPageUrl(int topic);

}  // namespace crv
