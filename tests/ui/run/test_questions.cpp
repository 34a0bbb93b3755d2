// The questions as a user sees and answers them: their texts and buttons, the results, and the
// choices they remember.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <string>

#include "display.h"
#include "file.h"
#include "host.h"
#include "keyset.h"
#include "question_dialog.h"
#include "questions.h"
#include "scratch.h"
#include "settings_table.h"

using namespace crv;

namespace {
// Builds one scripted answer for QuestionDialog::SetNextAnswer: the button text to press, the
// index to select in the choice list, the check box state and the edit text; tests pass the
// defaults (-1 and an empty string) for any part of the answer they leave unset.
ScriptedAnswer Press(const QString& button, int choice = -1, int check = -1,
                     const QString& edit = QString()) {
  ScriptedAnswer answer;
  answer.button = button;
  answer.choice = choice;
  answer.check = check;
  answer.edit = edit;
  return answer;
}

// Long enough that ShortenPath has to shorten it; the replace test checks that the shortened form
// is at most 50 characters and that this form, not the full path, is shown.
const std::string kLongPath =
    "/home/user/Documents/Projects/2024/Quarterly reports/summary-final.txt";
}  // namespace

// Each private slot is one Qt Test case, and Qt runs init before and cleanup after every one of
// them, so each case starts with no scripted answers, no recorded questions and no recorded
// message boxes.
class QuestionsTest : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void ReplaceRemembersTheChoiceOnYesAndSkipButNotOnCancel_data();
  void ReplaceRemembersTheChoiceOnYesAndSkipButNotOnCancel();
  void ReplaceShowsTheShortenedNameAndBothDateSizeTexts();
  void OverwriteRemembersTheChoiceOnYesAndSkip();
  void OutputQuestionOffersAddOnlyForContainers();
  void OutputQuestionNewAsksAgainForANameThatExists();
  void OutputQuestionNewAddsExeForSelfExtractingOutput();
  void OutputQuestionCancelStoresNothing();
  void CancelQuestionWritesTheCheckBoxOnYesAndNo();
  void WipeQuestionChangesConfirmWipeTheMomentTheBoxChanges();
  void FolderCreationAsksWithTheFolderName();
  void KeyConfirmationClosesOnlyWhenTheKeysMatch();
  void KeyConfirmationCancelRestoresTheKey();
  void KeyConfirmationDefaultNeedsALogin();

 private:
  // Every message box raised during a case, as "caption: text", filled by the hook set in init;
  // the key confirmation cases use it to see whether a mismatch was reported.
  std::vector<std::string> messages_;
};

// Shown() must be empty at the start so that Shown().front() is the case's own first question; the
// hook answers every message box with kAnswerOk and records it, so no box waits for a user.
void QuestionsTest::init() {
  QuestionDialog::ClearAnswers();
  QuestionDialog::ClearShown();
  messages_.clear();
  SetMessageBoxHook([this](const std::string& caption, const std::string& text, int) {
    messages_.push_back(caption + ": " + text);
    return int(kAnswerOk);
  });
}

// A scripted answer left over means a question the case expected was never asked; the hooks are
// reset so that a later case never calls a lambda whose captured locals belonged to a finished
// case.
void QuestionsTest::cleanup() {
  QCOMPARE(QuestionDialog::PendingAnswers(), 0);
  SetMessageBoxHook(nullptr);
  SetSaveNameHook(nullptr);
}

// Each row gives the button pressed, the choice index selected, the expected return value, the
// ReplaceMode number afterwards and whether the mode was stored; for example "Always and Yes"
// selects index 2 ("Always" in Ask, Never, Always, Newer, Older), returns 1 and leaves mode 2,
// while Cancel with index 3 returns 0 and leaves mode 0.
void QuestionsTest::ReplaceRemembersTheChoiceOnYesAndSkipButNotOnCancel_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<int>("choice");
  QTest::addColumn<int>("result");
  QTest::addColumn<int>("mode");
  QTest::addColumn<bool>("remembered");
  QTest::newRow("Always and Yes") << "&Yes" << 2 << 1 << 2 << true;
  QTest::newRow("Never and Skip") << "&Skip" << 1 << 0 << 1 << true;
  QTest::newRow("Newer and Cancel") << "Cancel" << 3 << 0 << 0 << false;
}

void QuestionsTest::ReplaceRemembersTheChoiceOnYesAndSkipButNotOnCancel() {
  QFETCH(QString, button);
  QFETCH(int, choice);
  QFETCH(int, result);
  QFETCH(int, mode);
  QFETCH(bool, remembered);
  // Starts at kAsk, which the Cancel row expects to find unchanged as number 0 with nothing
  // stored.
  ReplaceMode replace = ReplaceMode::kAsk;
  bool stored = false;
  QuestionDialog::SetNextAnswer(Press(button, choice));
  // The last two arguments receive the mode picked in the choice list and whether it was kept; Yes
  // returns 1, Skip and Cancel return 0.
  QCOMPARE(AskReplaceItem(nullptr, "/a/b.txt", "m", "i", &replace, &stored), result);
  QCOMPARE(int(Number(replace)), mode);
  QCOMPARE(stored, remembered);
}

void QuestionsTest::ReplaceShowsTheShortenedNameAndBothDateSizeTexts() {
  // kIfOlder makes the question open with index 4 ("Older") selected, which shown.choice checks;
  // the answer is Cancel because only what is displayed matters here.
  ReplaceMode replace = ReplaceMode::kIfOlder;
  QuestionDialog::SetNextAnswer(Press("Cancel"));
  AskReplaceItem(nullptr, kLongPath, "Date: 01/02/2024  10:11:12, Size: 1,234 bytes",
                 "Date: 03/04/2024  13:14:15, Size: 5,678 bytes", &replace);
  // Shown() records each question's caption, texts, choice list, buttons and check box in the
  // order the questions appeared.
  const ShownQuestion& shown = QuestionDialog::Shown().front();
  QCOMPARE(shown.caption, QString("Confirm Item Replace"));
  QString shortened = QString::fromStdString(ShortenPath(kLongPath));
  QVERIFY(shortened.size() <= 50);
  QCOMPARE(shown.texts,
           (QStringList{"The following filename already appears in the selected output archive:",
                        shortened, "Date: 01/02/2024  10:11:12, Size: 1,234 bytes",
                        "Would you like to replace that item with the current input file",
                        "Date: 03/04/2024  13:14:15, Size: 5,678 bytes"}));
  QCOMPARE(shown.choice_label,
           QString("If other files already exists in the output file proceed as follows:"));
  QCOMPARE(shown.choices, (QStringList{"Ask", "Never", "Always", "Newer", "Older"}));
  QCOMPARE(shown.choice, 4);
  QCOMPARE(shown.buttons, (QStringList{"&Yes", "&Skip", "Cancel"}));
}

// The same mode variable goes into both questions: Skip with index 4 returns 0 and stores
// kIfEarlier, so the second question opens with index 4 selected; Yes with index 2 then returns 1
// and stores kAlways.
void QuestionsTest::OverwriteRemembersTheChoiceOnYesAndSkip() {
  OverwriteMode mode = OverwriteMode::kAsk;
  QuestionDialog::SetNextAnswer(Press("&Skip", 4));
  QCOMPARE(AskOverwriteFile(nullptr, "/x/y.txt", "e", "n", &mode), 0);
  QCOMPARE(mode, OverwriteMode::kIfEarlier);
  QuestionDialog::SetNextAnswer(Press("&Yes", 2));
  QCOMPARE(AskOverwriteFile(nullptr, "/x/y.txt", "e", "n", &mode), 1);
  QCOMPARE(mode, OverwriteMode::kAlways);
  const ShownQuestion& shown = QuestionDialog::Shown().front();
  QCOMPARE(shown.caption, QString("Confirm File Overwrite"));
  QCOMPARE(shown.texts,
           (QStringList{"The following file already exists:", "/x/y.txt", "e",
                        "Would you like to overwrite that item with the current input file", "n"}));
  QCOMPARE(shown.choice_label, QString("In the future proceed as follows:"));
  // Index 4 here comes from the kIfEarlier stored by the first answer, not from the kAsk the case
  // started with.
  QCOMPARE(QuestionDialog::Shown()[1].choice, 4);
}

// The fourth argument enables &Add and the fifth marks self-extracting output; the return value is
// 0 for a close or cancel, 1 for Add, 2 for Overwrite and 3 for New.
void QuestionsTest::OutputQuestionOffersAddOnlyForContainers() {
  // Starting at kAdd makes the first question open with index 1 ("Add") selected.
  OutputQuestion mode = OutputQuestion::kAdd;
  std::string path = "/o/out.crv98";
  QuestionDialog::SetNextAnswer(Press("&Add"));
  // A press on the disabled "&Add" is no answer: the question closes as a close would.
  QCOMPARE(AskOutputFile(nullptr, &path, "info", false, false, &mode), 0);
  QuestionDialog::SetNextAnswer(Press("&Add", 1));
  QCOMPARE(AskOutputFile(nullptr, &path, "info", true, false, &mode), 1);
  QuestionDialog::SetNextAnswer(Press("&Overwrite", 2));
  QCOMPARE(AskOutputFile(nullptr, &path, "info", true, false, &mode), 2);
  QCOMPARE(mode, OutputQuestion::kOverwrite);
  const QList<ShownQuestion>& shown = QuestionDialog::Shown();
  QCOMPARE(shown[0].caption, QString("Output file already exists"));
  QCOMPARE(shown[0].texts,
           (QStringList{"The given output file already exists:", "/o/out.crv98", "info",
                        "Do you want to add the input files to this output file ?"}));
  QCOMPARE(shown[0].buttons, (QStringList{"&Add", "&Overwrite", "&New", "&Cancel"}));
  // enabled lists only the buttons that can be pressed, so with the fourth argument false &Add is
  // missing from it although it is still among the buttons.
  QCOMPARE(shown[0].enabled, (QStringList{"&Overwrite", "&New", "&Cancel"}));
  QCOMPARE(shown[0].choices, (QStringList{"Ask", "Add", "Overwrite"}));
  QCOMPARE(shown[0].choice, 1);
  QCOMPARE(shown[1].enabled, (QStringList{"&Add", "&Overwrite", "&New", "&Cancel"}));
}

// The save-name hook hands out names in order: the first, taken.crv98, exists with 10 bytes, so
// the question is asked again about that file; the second New gets free.crv98, which does not
// exist, so the call returns 3 with path set to it and index 2 stored as kOverwrite.
void QuestionsTest::OutputQuestionNewAsksAgainForANameThatExists() {
  ScratchDir dir;
  WriteBytes(dir / "taken.crv98", std::vector<uint8_t>(10, 1));
  std::vector<std::string> names = {dir / "taken.crv98", dir / "free.crv98"};
  // Each call takes the next name and returns true, as if the save dialog had been accepted with
  // that name.
  SetSaveNameHook([&](std::string* name) {
    *name = names.front();
    names.erase(names.begin());
    return true;
  });
  OutputQuestion mode = OutputQuestion::kAsk;
  std::string path = dir / "out.crv98";
  QuestionDialog::SetNextAnswer(Press("&New"));
  QuestionDialog::SetNextAnswer(Press("&New", 2));
  QCOMPARE(AskOutputFile(nullptr, &path, "info", true, false, &mode), 3);
  QCOMPARE(path, dir / "free.crv98");
  QCOMPARE(mode, OutputQuestion::kOverwrite);
  const QList<ShownQuestion>& shown = QuestionDialog::Shown();
  QCOMPARE(shown.size(), 2);
  // The second time the question is about the name just chosen, with its size.
  QCOMPARE(shown[1].texts[1], QString::fromStdString(ShortenPath(dir / "taken.crv98")));
  QVERIFY(shown[1].texts[2].endsWith("Size: 10 bytes"));
}

// With the self-extracting flag set, a chosen name without the exe suffix gets ".exe" added
// (new.crv98 becomes new.crv98.exe), while NEW2.EXE, which already ends in it in upper case, is
// kept as it is.
void QuestionsTest::OutputQuestionNewAddsExeForSelfExtractingOutput() {
  ScratchDir dir;
  std::vector<std::string> names = {dir / "new.crv98", dir / "NEW2.EXE"};
  SetSaveNameHook([&](std::string* name) {
    *name = names.front();
    names.erase(names.begin());
    return true;
  });
  OutputQuestion mode = OutputQuestion::kAsk;
  std::string path = dir / "out.exe";
  QuestionDialog::SetNextAnswer(Press("&New"));
  QCOMPARE(AskOutputFile(nullptr, &path, "info", true, true, &mode), 3);
  QCOMPARE(path, dir / "new.crv98.exe");
  QuestionDialog::SetNextAnswer(Press("&New"));
  QCOMPARE(AskOutputFile(nullptr, &path, "info", true, true, &mode), 3);
  QCOMPARE(path, dir / "NEW2.EXE");
}

// Cancel with index 2 selected still returns 0 and leaves the mode at kAsk, the stored flag false
// and the path as it was.
void QuestionsTest::OutputQuestionCancelStoresNothing() {
  OutputQuestion mode = OutputQuestion::kAsk;
  std::string path = "/o/out.crv98";
  bool stored = false;
  QuestionDialog::SetNextAnswer(Press("&Cancel", 2));
  QCOMPARE(AskOutputFile(nullptr, &path, "info", true, false, &mode, &stored), 0);
  QCOMPARE(mode, OutputQuestion::kAsk);
  QVERIFY(!stored);
  QCOMPARE(path, std::string("/o/out.crv98"));
}

// The check box opens checked from confirm = 1 and its state is written back on either button: No
// with the box cleared returns 0 and writes 0, Yes with the box untouched returns 1 and leaves 1.
void QuestionsTest::CancelQuestionWritesTheCheckBoxOnYesAndNo() {
  uint32_t confirm = 1;
  QuestionDialog::SetNextAnswer(Press("&No", -1, 0));
  QCOMPARE(AskCancel(nullptr, "Do you want to abort the current thread ?", &confirm), 0);
  QCOMPARE(confirm, 0u);
  confirm = 1;
  QuestionDialog::SetNextAnswer(Press("&Yes"));
  QCOMPARE(AskCancel(nullptr, "Do you want to abort the current thread ?", &confirm), 1);
  QCOMPARE(confirm, 1u);
  const ShownQuestion& shown = QuestionDialog::Shown().front();
  QCOMPARE(shown.caption, QString("Confirm Cancel"));
  QCOMPARE(shown.texts, QStringList{"Do you want to abort the current thread ?"});
  QCOMPARE(shown.check_text, QString("Confirm Cancel"));
  QCOMPARE(shown.check, 1);
  QCOMPARE(shown.buttons, (QStringList{"&Yes", "&No"}));
}

// The callback is called with each new box value as the box changes, so clearing the box writes 0
// into confirm and sends one toggle of 0 even though the answer returns 0.
void QuestionsTest::WipeQuestionChangesConfirmWipeTheMomentTheBoxChanges() {
  uint32_t confirm = 1;
  std::vector<uint32_t> toggles;
  // "Cancel" stores nothing, yet the box already changed the setting.
  QuestionDialog::SetNextAnswer(Press("Cancel", -1, 0));
  QCOMPARE(AskWipeItem(nullptr, kLongPath, "Date: x, Size: 5 bytes", &confirm,
                       [&](uint32_t value) { toggles.push_back(value); }),
           0);
  QCOMPARE(confirm, 0u);
  QCOMPARE(toggles, std::vector<uint32_t>{0});
  const ShownQuestion& shown = QuestionDialog::Shown().front();
  QCOMPARE(shown.caption, QString("Confirm item wipe"));
  QCOMPARE(shown.texts,
           (QStringList{"Would you like to wipe out the following item:",
                        QString::fromStdString(ShortenPath(kLongPath)), "Date: x, Size: 5 bytes"}));
  QCOMPARE(shown.check_text, QString("&Confirm each item"));
  QCOMPARE(shown.buttons, (QStringList{"&Yes", "&No", "Cancel"}));
}

// Yes returns 1 and No returns 0; the folder name is placed inside the one question text.
void QuestionsTest::FolderCreationAsksWithTheFolderName() {
  QuestionDialog::SetNextAnswer(Press("&Yes"));
  QCOMPARE(AskCreateFolder(nullptr, "/home/user/out"), 1);
  QuestionDialog::SetNextAnswer(Press("&No"));
  QCOMPARE(AskCreateFolder(nullptr, "/home/user/out"), 0);
  const ShownQuestion& shown = QuestionDialog::Shown().front();
  QCOMPARE(shown.caption, QString("Confirm Folder Creation"));
  QCOMPARE(shown.texts,
           QStringList{"Folder '/home/user/out' does not exist ! Do you want to create it ?"});
  QCOMPARE(shown.buttons, (QStringList{"&Yes", "&No", "Cancel"}));
}

void QuestionsTest::KeyConfirmationClosesOnlyWhenTheKeysMatch() {
  // Index 1, single DES: 8 bytes; "secret" is padded with zero bytes.
  Secret key = TextKeyToHex("secret", 8);
  // The shown hook runs while the dialog is open, which lets the case type into the key field and
  // press OK itself instead of scripting a single answer.
  QuestionDialog::SetShownHook([&](QDialog* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>();
    auto press_ok = [&] {
      for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == "OK") button->click();
    };
    // The run key is cleared while the question is open.
    QVERIFY(key.empty());
    // The field's maximum length equals the key length in bytes for key index 1.
    QCOMPARE(edit->maxLength(), 8);
    edit->setText("secreT");
    press_ok();
    // A mismatch keeps the dialog open and raises the "Keys do not match" message that messages_
    // records.
    QVERIFY(dialog->isVisible());
    edit->setText("secret");
    press_ok();
  });
  // The matching second entry closes the dialog with 1, and key, which was empty while the
  // question was open, holds the run key again.
  QCOMPARE(ConfirmKey(nullptr, &key, 1), 1);
  QuestionDialog::SetShownHook(nullptr);
  QCOMPARE(key.str(), TextKeyToHex("secret", 8));
  QCOMPARE(messages_, std::vector<std::string>{"OnOK(): Keys do not match"});
  const ShownQuestion& shown = QuestionDialog::Shown().front();
  QCOMPARE(shown.caption, QString("Confirmation Required"));
  QCOMPARE(shown.texts,
           (QStringList{"Enter your key for verification again:", "Key Length: 8 Bytes"}));
  QCOMPARE(shown.buttons, (QStringList{"He&x", "&Default", "OK", "&Cancel"}));
}

// Cancel returns 0 and puts back the key that was cleared while the question was open, whatever
// was typed; no mismatch message appears because OK was never pressed. Key index 9 shows a length
// of 56 bytes.
void QuestionsTest::KeyConfirmationCancelRestoresTheKey() {
  Secret key = TextKeyToHex("blowfish key", 56);
  QuestionDialog::SetNextAnswer(Press("&Cancel", -1, -1, "other"));
  QCOMPARE(ConfirmKey(nullptr, &key, 9), 0);
  QCOMPARE(key.str(), TextKeyToHex("blowfish key", 56));
  QCOMPARE(QuestionDialog::Shown().front().texts[1], QString("Key Length: 56 Bytes"));
  QVERIFY(messages_.empty());
}

// Saves the login flag and the kSlotDesEcb default so both can be put back at the end; the first
// question only checks that &Default is disabled while logged out, so its return value is not
// compared.
void QuestionsTest::KeyConfirmationDefaultNeedsALogin() {
  bool logged_in = g_logged_in;
  Secret stored = g_settings.passwords.keys[kSlotDesEcb];
  g_settings.passwords.keys[kSlotDesEcb] = TextKeyToHex("deflt", 8);
  Secret key = TextKeyToHex("deflt", 8);
  g_logged_in = false;
  QuestionDialog::SetNextAnswer(Press("&Cancel"));
  ConfirmKey(nullptr, &key, 1);
  QVERIFY(!QuestionDialog::Shown().back().enabled.contains("&Default"));
  g_logged_in = true;
  // Logged in, the hook presses &Default, which fills in the stored default, then OK; because that
  // default equals the run key, the keys match.
  QuestionDialog::SetShownHook([&](QDialog* dialog) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      if (button->text() == "&Default") button->click();
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      if (button->text() == "OK") button->click();
  });
  // The stored default is the key of the run: the confirmation matches.
  QCOMPARE(ConfirmKey(nullptr, &key, 1), 1);
  QuestionDialog::SetShownHook(nullptr);
  g_logged_in = logged_in;
  g_settings.passwords.keys[kSlotDesEcb] = stored;
}

QTEST_MAIN(QuestionsTest)
#include "test_questions.moc"
