// The frame every question shares: the question icon, lines of text, an optional choice box and
// check box, a row of buttons repeated in a right-click menu with "About", and the test hook that
// answers a question the way a user would.
#pragma once
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace crv {

// An answer for the next question shown: the choice box and check box are set first, the edit
// filled, then the button with this text is pressed.
struct ScriptedAnswer {
  QString button;
  int choice = -1;  // index for the choice box; -1 leaves it
  int check = -1;   // 0 or 1 for the check box; -1 leaves it
  QString edit;     // text typed into the edit, when the question has one
};

// What a question showed, for tests and reviews.
struct ShownQuestion {
  QString caption;
  QStringList texts;    // the lines of text, in order, as shown
  QStringList buttons;  // the buttons' texts, in order
  QStringList enabled;  // the texts of the buttons that could be pressed
  QString choice_label;
  QStringList choices;
  int choice = -1;  // the choice box when shown
  int check = -1;   // the check box when shown (-1 without one)
  QString check_text;
};

class QuestionDialog : public QDialog {
  Q_OBJECT
 public:
  QuestionDialog(QWidget* owner, const QString& caption);

  QLabel* AddText(const QString& text);
  QComboBox* AddChoice(const QString& label, const QStringList& items, int current);
  QCheckBox* AddCheck(const QString& text, bool checked);
  QLineEdit* AddEdit();
  // A button that ends the question with result, after before (which may keep it open by
  // returning false).
  QPushButton* AddButton(const QString& text, int result,
                         std::function<bool()> before = std::function<bool()>());
  // A row of the content (for a text with buttons beside it).
  QHBoxLayout* AddRow();
  // A button that does something without ending the question; in row, else beside the others.
  QPushButton* AddActionButton(const QString& text, std::function<void()> action,
                               QHBoxLayout* row = nullptr);
  // Shows the question modally and returns the result of the button that ended it; 0 when it was
  // closed otherwise.
  int Ask();

  // Test hook, interface thread only: answers for the next questions, in order. Without one a
  // question waits for the user.
  static void SetNextAnswer(const ScriptedAnswer& answer);
  static void ClearAnswers();
  static int PendingAnswers();
  // Every question shown since the last ClearShown(), oldest first.
  static const QList<ShownQuestion>& Shown();
  static void ClearShown();
  // Test and gallery hook: when set, every question is handed to it once it runs (before any
  // scripted answer); the hook ends it.
  static void SetShownHook(std::function<void(QDialog*)> hook);
  // Called when a shown question's "About" is chosen; the default shows a short box.
  static void SetAboutHandler(std::function<void(QWidget*)> handler);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Record();
  void Answer(const ScriptedAnswer& answer);
  void OnContextMenu(const QPoint& pos);

  QVBoxLayout* content_;
  QHBoxLayout* buttons_row_;
  QList<QPushButton*> buttons_;
  QComboBox* choice_ = nullptr;
  QLabel* choice_label_ = nullptr;
  QCheckBox* check_ = nullptr;
  QLineEdit* edit_ = nullptr;
  bool recorded_ = false;
};

}  // namespace crv
