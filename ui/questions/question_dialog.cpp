// The shared frame of the questions and its test hook.
#include "question_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <deque>

namespace crv {

namespace {
// Holds scripted answers shared by every QuestionDialog. They are consumed first in, first out,
// one per dialog shown while no hook is set.
std::deque<ScriptedAnswer>& Answers() {
  static std::deque<ScriptedAnswer> answers;
  return answers;
}
// Each dialog shown appends its picture here, and the list keeps growing until ClearShown.
QList<ShownQuestion>& ShownList() {
  static QList<ShownQuestion> shown;
  return shown;
}
std::function<void(QDialog*)>& ShownHook() {
  static std::function<void(QDialog*)> hook;
  return hook;
}
std::function<void(QWidget*)>& AboutHandler() {
  static std::function<void(QWidget*)> handler;
  return handler;
}
}  // namespace

// Builds an icon on the left, a content column that the Add methods fill, and a button row that
// starts with a stretch. The fixed-size constraint makes the window follow its content as rows are
// added.
QuestionDialog::QuestionDialog(QWidget* owner, const QString& caption) : QDialog(owner) {
  setWindowTitle(caption);
  setModal(true);
  setObjectName(QStringLiteral("question"));
  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel;
  int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(size, size));
  icon->setAlignment(Qt::AlignTop);
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addSpacing(8);
  content_ = new QVBoxLayout;
  top->addLayout(content_, 1);
  outer->addLayout(top);
  outer->addSpacing(8);
  buttons_row_ = new QHBoxLayout;
  buttons_row_->addStretch(1);
  outer->addLayout(buttons_row_);
  outer->setSizeConstraint(QLayout::SetFixedSize);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, &QuestionDialog::OnContextMenu);
}

QLabel* QuestionDialog::AddText(const QString& text) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  content_->addWidget(label);
  return label;
}

QComboBox* QuestionDialog::AddChoice(const QString& label, const QStringList& items, int current) {
  content_->addSpacing(6);
  choice_label_ = AddText(label);
  choice_ = new QComboBox;
  choice_->addItems(items);
  // A current index outside the item list falls back to the first item.
  choice_->setCurrentIndex(current >= 0 && current < items.size() ? current : 0);
  // With the combo box as buddy, the label's mnemonic moves focus to the combo box.
  choice_label_->setBuddy(choice_);
  auto* row = new QHBoxLayout;
  row->addWidget(choice_);
  row->addStretch(1);
  content_->addLayout(row);
  return choice_;
}

QCheckBox* QuestionDialog::AddCheck(const QString& text, bool checked) {
  content_->addSpacing(6);
  check_ = new QCheckBox(text);
  check_->setChecked(checked);
  content_->addWidget(check_);
  return check_;
}

QLineEdit* QuestionDialog::AddEdit() {
  edit_ = new QLineEdit;
  content_->addWidget(edit_);
  return edit_;
}

QPushButton* QuestionDialog::AddButton(const QString& text, int result,
                                       std::function<bool()> before) {
  auto* button = new QPushButton(text);
  // With auto-default off, a focused button does not become the default that Enter would press.
  button->setAutoDefault(false);
  buttons_row_->addWidget(button);
  buttons_.append(button);
  // The before check can keep the dialog open: when it returns false the click does nothing,
  // otherwise exec returns this button's result.
  connect(button, &QPushButton::clicked, this, [this, result, before] {
    if (before && !before()) return;
    done(result);
  });
  return button;
}

QHBoxLayout* QuestionDialog::AddRow() {
  auto* row = new QHBoxLayout;
  content_->addLayout(row);
  return row;
}

QPushButton* QuestionDialog::AddActionButton(const QString& text, std::function<void()> action,
                                             QHBoxLayout* row) {
  auto* button = new QPushButton(text);
  button->setAutoDefault(false);
  (row ? row : buttons_row_)->addWidget(button);
  buttons_.append(button);
  // Unlike AddButton, this button only runs its action and leaves the dialog open.
  connect(button, &QPushButton::clicked, this, [action] { action(); });
  return button;
}

int QuestionDialog::Ask() {
  // This second stretch centres the buttons between two stretches, so every button must be added
  // before Ask.
  buttons_row_->addStretch(1);
  return exec();
}

void QuestionDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Recorded on every show, whether the hook, a scripted answer or the user answers it.
  Record();
  // A set hook takes precedence over scripted answers, which stay queued, untouched, until the
  // hook is cleared.
  if (ShownHook()) {
    QTimer::singleShot(0, this, [this] { ShownHook()(this); });
    return;
  }
  if (Answers().empty()) return;
  ScriptedAnswer answer = Answers().front();
  Answers().pop_front();
  // Answered once the dialog runs its own loop, as a click would be.
  QTimer::singleShot(0, this, [this, answer] { Answer(answer); });
}

void QuestionDialog::Record() {
  ShownQuestion shown;
  shown.caption = windowTitle();
  for (QLabel* label : findChildren<QLabel*>())
    if (!label->text().isEmpty() && label != choice_label_) shown.texts.append(label->text());
  for (QPushButton* button : buttons_) {
    shown.buttons.append(button->text());
    if (button->isEnabled()) shown.enabled.append(button->text());
  }
  if (choice_) {
    shown.choice_label = choice_label_->text();
    for (int i = 0; i < choice_->count(); ++i) shown.choices.append(choice_->itemText(i));
    shown.choice = choice_->currentIndex();
  }
  if (check_) {
    shown.check = check_->isChecked() ? 1 : 0;
    shown.check_text = check_->text();
  }
  ShownList().append(shown);
}

void QuestionDialog::Answer(const ScriptedAnswer& answer) {
  if (choice_ && answer.choice >= 0) choice_->setCurrentIndex(answer.choice);
  // Clicks instead of calling setChecked, so the change arrives the way a user's click would, with
  // clicked emitted. It only clicks when the state differs.
  if (check_ && answer.check >= 0 && check_->isChecked() != (answer.check == 1)) check_->click();
  // A null string leaves the edit untouched, while an empty non-null string clears it.
  if (edit_ && !answer.edit.isNull()) edit_->setText(answer.edit);
  // The first button whose text matches the answer decides. When no text matches, the loop ends
  // and the question is rejected.
  for (QPushButton* button : buttons_) {
    if (button->text() != answer.button) continue;
    // A button the user could not press ends the question as a close would.
    if (!button->isEnabled()) break;
    button->click();
    return;
  }
  reject();
}

void QuestionDialog::OnContextMenu(const QPoint& pos) {
  QMenu menu(this);
  for (QPushButton* button : buttons_) {
    // The menu mirrors the buttons and their enabled state, so a disabled button cannot be chosen
    // from the menu either.
    QAction* action = menu.addAction(button->text(), button, &QPushButton::click);
    action->setEnabled(button->isEnabled());
  }
  if (check_) {
    menu.addSeparator();
    QAction* action = menu.addAction(check_->text(), check_, &QCheckBox::click);
    action->setCheckable(true);
    action->setChecked(check_->isChecked());
  }
  menu.addSeparator();
  // When no handler is set, a standard About box is shown.
  menu.addAction(QStringLiteral("About"), this, [this] {
    if (AboutHandler())
      AboutHandler()(this);
    else
      QMessageBox::about(this, QStringLiteral("About"), QStringLiteral("Corvid 98"));
  });
  menu.exec(mapToGlobal(pos));
}

void QuestionDialog::SetNextAnswer(const ScriptedAnswer& answer) {
  Answers().push_back(answer);
}

void QuestionDialog::ClearAnswers() {
  Answers().clear();
}

int QuestionDialog::PendingAnswers() {
  return static_cast<int>(Answers().size());
}

const QList<ShownQuestion>& QuestionDialog::Shown() {
  return ShownList();
}

void QuestionDialog::ClearShown() {
  ShownList().clear();
}

void QuestionDialog::SetShownHook(std::function<void(QDialog*)> hook) {
  ShownHook() = std::move(hook);
}

void QuestionDialog::SetAboutHandler(std::function<void(QWidget*)> handler) {
  AboutHandler() = std::move(handler);
}

}  // namespace crv
