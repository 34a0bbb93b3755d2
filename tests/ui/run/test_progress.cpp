// The progress pages driven by real workers on scratch files: their headers, endings, abort,
// the questions of a run and the choices they leave in the settings.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "file.h"
#include "host.h"
#include "log.h"
#include "progress_page.h"
#include "question_dialog.h"
#include "questions.h"
#include "scratch.h"
#include "settings_table.h"
#include "status.h"

using namespace crv;

namespace {
// InsertFile may return null, and only the nodes it returns are added to the list's count and byte
// totals.
FileList Select(const std::vector<std::string>& paths) {
  FileList list;
  for (const std::string& path : paths)
    if (FileNode* node = InsertFile(list, path, true)) AddToTotals(list, *node);
  return list;
}

// The output question mode is set to overwrite so that a run prepared here asks nothing about
// existing outputs unless a test changes it; the file and byte counters come from the selection's
// totals.
void SetUpEncryption(Job& job, const std::string& temp, const FileList& selection) {
  job.encryption_type = CipherType::kBlowfish;
  job.encryption_mode = CipherMode::kCbc;
  job.compression_type = Compression::kDeflate;
  job.current_key = std::string(112, 'A');
  job.current_iv = "0123456789ABCDEF";
  job.temp_folder = temp;
  job.output_question_mode = OutputQuestion::kOverwrite;
  job.files_left = selection.count;
  job.total_bytes = selection.byte_total;
}

QStringList Lines(const ProgressPage& page) {
  QStringList lines;
  for (int i = 0; i < page.list()->count(); ++i) lines.append(page.list()->item(i)->text());
  return lines;
}

QString Field(const ProgressPage& page, int number) {
  return page.field(number)->text();
}

std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void Click(QDialog* dialog, const QString& text) {
  for (QPushButton* button : dialog->findChildren<QPushButton*>())
    if (button->text() == text) {
      button->click();
      return;
    }
}

// The thread id is read from the job after the worker has started, so it matches the id the page
// printed in its thread lines.
QString ThreadLine(const Job& job, const char* format) {
  return QString::fromStdString(FormatMsg(format, {job.thread_id.load()}));
}
}  // namespace

class ProgressTest : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void ScaleKeepsTheBarWithin65535_data();
  void ScaleKeepsTheBarWithin65535();
  void TimeAndThroughputTexts();
  void EncryptionRunShowsItsHeaderCompletesAndHandsItsOutputsToTheDecryptionList();
  void SingleContainerHeaderNamesTheContainer();
  void DecryptionRunShowsItsHeaderAndWritesTheFiles();
  void WipeRunShowsItsHeaderAndWipesTheFiles();
  void AFailingWorkerEndsWithItsErrorCode();
  void AbortWithoutConfirmationStopsTheRunBeforeTheNextFile();
  void AbortWithConfirmationAsksFirstAndNoKeepsTheRunGoing();
  void ExistingContainerQuestionsRememberAddAndAlways();
  void CancellingTheOutputQuestionEndsTheRunAsAborted();
  void OverwriteQuestionRemembersNever();
  void WipeQuestionUncheckedStopsTheQuestions();

 private:
  std::unique_ptr<ScratchDir> dir_;
  Settings saved_;
  std::vector<std::string> messages_;
  std::vector<std::string> MakeFiles(const std::vector<std::string>& names, size_t size);
  // Shows the page and waits for its worker's end.
  void RunToEnd(ProgressPage& page);
};

void ProgressTest::init() {
  // g_settings is process-wide, and every test changes it; a copy is kept here and restored in
  // cleanup().
  saved_ = g_settings;
  dir_ = std::make_unique<ScratchDir>();
  // The decryption list file and the temp folder live in the scratch directory, which is removed
  // after each test.
  g_settings.decryption.list_file = *dir_ / "CRV98.DEC";
  g_settings.decryption.temp_folder = dir_->path();
  g_settings.general.log_file = "/var/log/CRV98.LOG";
  for (OperationSettings* s : {&g_settings.encryption, &g_settings.decryption, &g_settings.wipe}) {
    s->thread_level = 1;
    // With confirm_cancel at 0, Abort stops a run at once instead of asking; the confirmation test
    // switches it back on for wipes.
    s->confirm_cancel = 0;
  }
  QuestionDialog::ClearAnswers();
  QuestionDialog::ClearShown();
  messages_.clear();
  // Message boxes are answered by this hook and recorded, so a run never blocks on a modal dialog
  // and the tests can count the messages.
  SetMessageBoxHook([this](const std::string& caption, const std::string& text, int) {
    messages_.push_back(caption + ": " + text);
    return int(kAnswerOk);
  });
  SetMailAvailability([] { return true; });
}

void ProgressTest::cleanup() {
  // Each answer queued with SetNextAnswer must have been used by a question; an unused one means
  // the run asked fewer questions than the test expected.
  QCOMPARE(QuestionDialog::PendingAnswers(), 0);
  QuestionDialog::SetShownHook(nullptr);
  SetMessageBoxHook(nullptr);
  SetMailAvailability(nullptr);
  g_settings = saved_;
  dir_.reset();
}

std::vector<std::string> ProgressTest::MakeFiles(const std::vector<std::string>& names,
                                                 size_t size) {
  std::vector<std::string> paths;
  uint32_t seed = 1;
  for (const std::string& name : names) {
    paths.push_back(*dir_ / name);
    // Each file gets its own seed, so the files have different contents.
    WriteBytes(paths.back(), RandomBytes(size, seed++));
  }
  return paths;
}

void ProgressTest::RunToEnd(ProgressPage& page) {
  page.show();
  // The page starts its worker when it is shown; the wait polls the event loop for up to 20
  // seconds until the page reports the end.
  QTRY_VERIFY_WITH_TIMEOUT(page.ended(), 20000);
}

void ProgressTest::ScaleKeepsTheBarWithin65535_data() {
  QTest::addColumn<quint64>("total");
  QTest::addColumn<quint64>("scale");
  QTest::addColumn<int>("range");
  QTest::newRow("nothing") << quint64(0) << quint64(1) << 0;
  QTest::newRow("65535") << quint64(65535) << quint64(1) << 65535;
  // The range is the total divided by the scale, cut down to a whole number: 65536 / 2 = 32768 and
  // 200000 / 4 = 50000, so the bar stays within 65535.
  QTest::newRow("65536") << quint64(65536) << quint64(2) << 32768;
  QTest::newRow("200,000") << quint64(200000) << quint64(4) << 50000;
  // 5 GiB: the high 32 bits are set.
  QTest::newRow("5 GiB") << quint64(5368709120ull) << quint64(81922) << 65534;
}

void ProgressTest::ScaleKeepsTheBarWithin65535() {
  QFETCH(quint64, total);
  QFETCH(quint64, scale);
  QFETCH(int, range);
  QCOMPARE(quint64(ProgressScale(total)), scale);
  QCOMPARE(ProgressRange(total, scale), range);
}

void ProgressTest::TimeAndThroughputTexts() {
  // 3725 seconds = 1 hour (3600) + 2 minutes (120) + 5 seconds.
  QCOMPARE(ElapsedText(3725), std::string("Time: 01:02:05 elapsed "));
  QCOMPARE(ElapsedText(0), std::string("Time: 00:00:00 elapsed "));
  // Less than a second counts as one.
  QCOMPARE(ThroughputText(5000, 0), std::string("Throughput: 5000 bytes/s"));
  // 10000000000 / 2 = 5000000000 bytes/s, which needs more than 32 bits.
  QCOMPARE(ThroughputText(10000000000ull, 2), std::string("Throughput: 5000000000 bytes/s"));
  QCOMPARE(ProcessedText(6000000000ull, 6000000001ull),
           std::string(" 6000000000 of 6000000001 bytes processed "));
  QCOMPARE(DecryptionLine(5, CipherMode::kEcb, CipherOrder::kEde),
           std::string(" Decryption: CRV32 DES II ECB"));
  QCOMPARE(EncryptionLine(CipherType::kTripleDes, CipherMode::kCbc, CipherOrder::kEee),
           std::string(" Encryption: DES III CBC EEE"));
}

void ProgressTest::EncryptionRunShowsItsHeaderCompletesAndHandsItsOutputsToTheDecryptionList() {
  std::vector<std::string> inputs = MakeFiles({"a.txt", "b.txt"}, 1500);
  FileList selection = Select(inputs);
  Job job;
  SetUpEncryption(job, dir_->path(), selection);
  job.logging_level = LogLevel::kSummary;
  std::unique_ptr<LogRecord> log = CreateFileLog(job, *dir_ / "CRV98.LOG", dir_->path());
  QVERIFY(log);
  job.log = log.get();
  RunInput run;
  run.kind = RunKind::kEncryption;
  run.job = &job;
  run.selection = &selection;
  ProgressPage page(run);
  QCOMPARE(page.windowTitle(), QString("Encryption Wizard - Step 4 of 4"));
  QStringList header = {"Encryption of 2 files, 3000 bytes ...",
                        "Output mode: original filename plus extension (crv98)",
                        "Wipe on success: No, wipe passes: 0, last zeros: No ",
                        "Logfile: /var/log/CRV98.LOG, Loglevel: 1"};
  // The header is written when the page is built, before the worker starts, so it can be checked
  // before showing the page.
  QCOMPARE(Lines(page), header);
  QCOMPARE(Field(page, 2201), QString(" Logfile: /var/log/CRV98.LOG "));
  QCOMPARE(Field(page, 2202), QString(" Encryption: BlowFish CBC"));
  QCOMPARE(Field(page, 2203), QString(" Compression: ZIP"));
  QCOMPARE(page.abort_button()->text(), QString("Abort"));
  // The mail button stays disabled until the run ends, even with mail available.
  QVERIFY(!page.mail_button()->isEnabled());
  RunToEnd(page);

  QStringList lines = Lines(page);
  QCOMPARE(lines.mid(0, 4), header);
  // The worker's first line comes right after the four header lines.
  QCOMPARE(lines[4], ThreadLine(job, "Thread %d at priority 1 created"));
  QString completed = ThreadLine(job, "Thread %d successfully completed !");
  int end = lines.indexOf(completed);
  QVERIFY(end > 4);
  // The completion line is followed by the elapsed time and the byte count, and the throughput
  // line ends the list; a short run counts as one second, so 3000 bytes give 3000 bytes/s.
  QCOMPARE(lines.mid(end + 1, 2),
           (QStringList{"Time: 00:00:00 elapsed ", " 3000 of 3000 bytes processed "}));
  QCOMPARE(lines.last(), QString("Throughput: 3000 bytes/s"));
  QCOMPARE(Field(page, 2189), QString("0 byte(s) left "));
  QCOMPARE(Field(page, 2188), QString("0 file(s) left "));
  QCOMPARE(Field(page, 2191), QString(" 3000 of 3000 bytes processed "));
  // 3000 bytes are below 65536, so the scale is 1 and the bar's maximum equals the byte total.
  QCOMPARE(page.bar()->maximum(), 3000);  // 3000 bytes: scale 1
  QCOMPARE(page.bar()->value(), 3000);
  // At the end the Abort button becomes "OK"; clicking it accepts the page, which sets the result
  // to 1.
  QCOMPARE(page.abort_button()->text(), QString("OK"));
  QVERIFY(page.mail_button()->isEnabled());
  QVERIFY(FileExists(inputs[0] + ".crv98"));
  QCOMPARE(page.produced().nodes.size(), size_t(2));

  // The run's lines reached the log as well.
  std::string logged = ReadText(log->path);
  // The log file uses CRLF line ends, so each header line is searched for with "\r\n" added.
  QVERIFY(logged.find("Encryption of 2 files, 3000 bytes ...\r\n") != std::string::npos);
  QVERIFY(logged.find(" Encryption: BlowFish CBC\r\n") != std::string::npos);
  QVERIFY(logged.find(completed.toStdString() + "\r\n") != std::string::npos);

  page.abort_button()->click();
  QCOMPARE(page.result(), 1);
  QVERIFY(!page.isVisible());
  // The produced files went to the decryption list file when the page closed, a line each.
  QStringList listed =
      QString::fromStdString(ReadText(*dir_ / "CRV98.DEC")).split("\r\n", Qt::SkipEmptyParts);
  // The order of the listed files is not fixed, so both lists are sorted before they are compared.
  listed.sort();
  QCOMPARE(listed, (QStringList{QString::fromStdString(inputs[0] + ".crv98"),
                                QString::fromStdString(inputs[1] + ".crv98")}));
}

void ProgressTest::SingleContainerHeaderNamesTheContainer() {
  FileList selection;
  Job job;
  // An empty selection gives a run with nothing to do; SetUpEncryption copies its zero totals into
  // the job.
  SetUpEncryption(job, dir_->path(), selection);
  job.output_mode = OutputMode::kSingle;
  job.single_output_name = *dir_ / "all.crv98";
  job.wipe_on_success = 1;
  job.wipe_passes = 3;
  job.wipe_zeros = 1;
  job.encryption_type = CipherType::kTripleDes;
  job.encryption_mode = CipherMode::kEcb;
  job.compression_type = Compression::kNone;
  // This replaces the init() hook, so the mail button must stay disabled even after the run ends.
  SetMailAvailability([] { return false; });
  RunInput run;
  // run.kind is left as constructed; the header below shows that the page runs an encryption.
  run.job = &job;
  run.selection = &selection;
  ProgressPage page(run);
  QCOMPARE(Lines(page).mid(0, 3),
           (QStringList{"Encryption of 0 files, 0 bytes ...",
                        QString::fromStdString("Output mode: single Corvid 98 file (" +
                                               (*dir_ / "all.crv98") + ")"),
                        "Wipe on success: Yes, wipe passes: 3, last zeros: Yes "}));
  QCOMPARE(Field(page, 2202), QString(" Encryption: DES III ECB EDE"));
  QCOMPARE(Field(page, 2203), QString(" Compression: No Compression"));
  RunToEnd(page);
  // Nothing to do completes; without bytes there is no throughput line, and without mail no
  // "&Mail".
  QCOMPARE(Lines(page).last(), QString(" 0 of 0 bytes processed "));
  QVERIFY(!page.mail_button()->isEnabled());
  // A run with nothing to do still ends successfully.
  QCOMPARE(page.result_flag(), 1);
}

void ProgressTest::DecryptionRunShowsItsHeaderAndWritesTheFiles() {
  std::vector<std::string> inputs = MakeFiles({"a.txt"}, 900);
  std::vector<uint8_t> data = ReadBytes(inputs[0]);
  FileList selection = Select(inputs);
  Job encryption;
  SetUpEncryption(encryption, dir_->path(), selection);
  // The container is made by a direct, synchronous encryption, so that the page below has only the
  // decryption to run.
  QCOMPARE(EncryptPerFile(encryption, selection), 1);

  ScratchDir out;
  Job job;
  job.current_key = encryption.current_key;
  job.encryption_mode = CipherMode::kCbc;
  job.compression_type = Compression::kDeflate;
  job.temp_folder = dir_->path();
  job.output_folder = out.path();
  job.wipe_passes = 2;
  job.files_left = 1;
  job.total_bytes = 900;
  std::vector<ContainerEntry> containers(1);
  containers[0].path = inputs[0] + ".crv98";
  // The member's second value skips the scratch directory's path and the separator: for a
  // directory "/t/d" it is 4 + 1 = 5, which leaves "a.txt", so the file is written to out/a.txt.
  containers[0].members = {{inputs[0], static_cast<uint32_t>(dir_->path().size() + 1)}};
  RunInput run;
  run.kind = RunKind::kDecryption;
  run.job = &job;
  run.containers = &containers;
  run.decryption_type = 3;
  ProgressPage page(run);
  QCOMPARE(page.windowTitle(), QString("Decryption Wizard - Step 4 of 4"));
  QCOMPARE(Lines(page), (QStringList{"Decryption of 1 files, 900 bytes ...",
                                     "Wipe on success: No, wipe passes: 2, last zeros: No ",
                                     "Logfile: /var/log/CRV98.LOG, Loglevel: 0"}));
  QCOMPARE(Field(page, 2202), QString(" Decryption: BlowFish CBC"));
  // A decryption page has no mail button at all, unlike the encryption page, whose button is only
  // disabled.
  QVERIFY(page.mail_button() == nullptr);
  RunToEnd(page);
  QVERIFY(Lines(page).contains(ThreadLine(job, "Thread %d successfully completed !")));
  QCOMPARE(ReadBytes(out / "a.txt"), data);
  page.abort_button()->click();
  QCOMPARE(page.result(), 1);
  // Only the encryption page writes the decryption list.
  QVERIFY(!FileExists(*dir_ / "CRV98.DEC"));
}

void ProgressTest::WipeRunShowsItsHeaderAndWipesTheFiles() {
  std::vector<std::string> inputs = MakeFiles({"a.txt", "b.txt"}, 700);
  FileList selection = Select(inputs);
  Job job;
  job.files_left = selection.count;
  job.total_bytes = selection.byte_total;
  WipeSettings group;
  group.passes = 2;
  group.zeros_last = 0;
  group.confirm = 0;
  RunInput run;
  run.kind = RunKind::kWipe;
  run.job = &job;
  run.selection = &selection;
  run.wipe = &group;
  ProgressPage page(run);
  QCOMPARE(page.windowTitle(), QString("Wipe Wizard - Step 3 of 3"));
  QCOMPARE(Lines(page),
           (QStringList{"Wiping of 2 files, 1400 bytes ...", "Wipe passes: 2, last zeros: No ",
                        "Logfile: /var/log/CRV98.LOG, Loglevel: 0"}));
  QCOMPARE(Field(page, 2203), QString(" Wipe Zeros: No "));
  // A wipe page has no field 2187, so field() returns null for it.
  QVERIFY(page.field(2187) == nullptr);
  RunToEnd(page);
  QVERIFY(Lines(page).contains("Wiping a.txt"));
  QVERIFY(!FileExists(inputs[0]));
  QVERIFY(!FileExists(inputs[1]));
  QCOMPARE(page.result_flag(), 1);
}

void ProgressTest::AFailingWorkerEndsWithItsErrorCode() {
  // A container that is gone by the time the run reaches it cannot be opened.
  Job job;
  job.temp_folder = dir_->path();
  job.output_folder = dir_->path();
  job.files_left = 1;
  std::vector<ContainerEntry> containers(1);
  containers[0].path = *dir_ / "gone.crv98";
  RunInput run;
  run.kind = RunKind::kDecryption;
  run.job = &job;
  run.containers = &containers;
  ProgressPage page(run);
  RunToEnd(page);
  // The failure reaches the user as exactly one message box, which is recorded by the hook from
  // init().
  QCOMPARE(messages_.size(), size_t(1));
  uint32_t status = job.last_error.load();
  // The error code must be set and must differ from the value an aborted run leaves, as checked in
  // the abort test below.
  QVERIFY(status != 0 && status != 2581);
  // The failure line is third from the end of the list, ahead of the closing lines.
  QCOMPARE(Lines(page).mid(Lines(page).size() - 3, 1),
           QStringList{
               QString::fromStdString(FormatMsg("OnTimerThread() : Thread %d failed with errno %ld",
                                                {job.thread_id.load(), long(status)}))});
  QCOMPARE(page.abort_button()->text(), QString("OK"));
  page.abort_button()->click();
  QCOMPARE(page.result(), 0);
}

void ProgressTest::AbortWithoutConfirmationStopsTheRunBeforeTheNextFile() {
  std::vector<std::string> inputs = MakeFiles({"a.txt", "b.txt", "c.txt"}, 300);
  FileList selection = Select(inputs);
  Job job;
  job.files_left = selection.count;
  job.total_bytes = selection.byte_total;
  WipeSettings group;
  group.passes = 1;
  group.confirm = 1;
  RunInput run;
  run.kind = RunKind::kWipe;
  run.job = &job;
  run.selection = &selection;
  run.wipe = &group;
  ProgressPage page(run);
  // The user presses Abort while the worker waits at the first file's question, then keeps
  // that file.
  QuestionDialog::SetShownHook([&](QDialog* dialog) {
    page.OnAbort();
    QVERIFY(job.Aborted());
    Click(dialog, "&No");
  });
  RunToEnd(page);
  // Only one question is shown: the abort stops the run before the second file, so all three files
  // remain.
  QCOMPARE(QuestionDialog::Shown().size(), 1);
  QCOMPARE(QuestionDialog::Shown().front().caption, QString("Confirm item wipe"));
  for (const std::string& input : inputs) QVERIFY(FileExists(input));
  QString aborted = ThreadLine(job, "Current thread %d aborted by user !");
  QStringList lines = Lines(page);
  // An aborted run adds no line of its own before the statistics.
  QCOMPARE(lines[lines.indexOf("Time: 00:00:00 elapsed ") - 1], aborted);
  // An aborted run leaves error code 2581 in the job; AFailingWorkerEndsWithItsErrorCode relies on
  // this value being different from a real failure.
  QCOMPARE(job.last_error.load(), 2581u);
  page.abort_button()->click();
  QCOMPARE(page.result(), 0);
}

void ProgressTest::AbortWithConfirmationAsksFirstAndNoKeepsTheRunGoing() {
  g_settings.wipe.confirm_cancel = 1;
  std::vector<std::string> inputs = MakeFiles({"a.txt", "b.txt", "c.txt"}, 300);
  FileList selection = Select(inputs);
  Job job;
  job.files_left = selection.count;
  job.total_bytes = selection.byte_total;
  WipeSettings group;
  group.passes = 1;
  group.confirm = 1;
  RunInput run;
  run.kind = RunKind::kWipe;
  run.job = &job;
  run.selection = &selection;
  run.wipe = &group;
  ProgressPage page(run);
  int wipe_questions = 0;
  QuestionDialog::SetShownHook([&](QDialog* dialog) {
    // The Confirm Cancel question is shown from inside OnAbort while the wipe question is still
    // open, so this hook runs nested in the wipe-question branch below.
    if (dialog->windowTitle() == "Confirm Cancel") {
      // The first time: unchecked and "&No"; the next abort asks nothing.
      QCheckBox* box = dialog->findChild<QCheckBox*>();
      // Clearing the check box stores confirm_cancel = 0, which is why the second abort asks
      // nothing and stops the run at once.
      box->setChecked(false);
      Click(dialog, "&No");
      return;
    }
    ++wipe_questions;
    if (wipe_questions == 1) {
      // Here OnAbort opens Confirm Cancel, and the "&No" answer above keeps the job running, so
      // "&Yes" then wipes the first file.
      page.OnAbort();  // asked, answered "&No": the run goes on
      QVERIFY(!job.Aborted());
      Click(dialog, "&Yes");
    } else {
      page.OnAbort();  // not asked any more
      QVERIFY(job.Aborted());
      Click(dialog, "&No");
    }
  });
  RunToEnd(page);
  QCOMPARE(g_settings.wipe.confirm_cancel, 0u);
  QStringList captions;
  for (const ShownQuestion& shown : QuestionDialog::Shown()) captions.append(shown.caption);
  QCOMPARE(captions, (QStringList{"Confirm item wipe", "Confirm Cancel", "Confirm item wipe"}));
  // The file of the first question was wiped, the file of the second kept, the third never
  // reached.
  int left = 0;
  // Counting the files that still exist gives 2: a.txt was wiped, b.txt was kept by "&No", and
  // c.txt was never reached.
  for (const std::string& input : inputs) left += FileExists(input) ? 1 : 0;
  QCOMPARE(left, 2);
  QCOMPARE(Lines(page).count(ThreadLine(job, "Current thread %d aborted by user !")), 1);
  // After the run has ended, reject() closes the page like OK but leaves result 0, because the run
  // was aborted.
  page.reject();  // Cancel after the end closes like "OK"
  QCOMPARE(page.result(), 0);
}

void ProgressTest::ExistingContainerQuestionsRememberAddAndAlways() {
  std::vector<std::string> inputs = MakeFiles({"a.txt", "b.txt"}, 400);
  FileList selection = Select(inputs);
  Job first;
  SetUpEncryption(first, dir_->path(), selection);
  first.output_mode = OutputMode::kSingle;
  first.single_output_name = *dir_ / "all.crv98";
  // The first, direct run creates all.crv98 with both files inside, so the page's run finds an
  // existing container that holds the same members.
  QCOMPARE(EncryptSingle(first, selection), 1);

  Job job;
  SetUpEncryption(job, dir_->path(), selection);
  job.output_mode = OutputMode::kSingle;
  job.single_output_name = *dir_ / "all.crv98";
  job.output_question_mode = OutputQuestion::kAsk;
  job.replace_mode = ReplaceMode::kAsk;
  g_settings.encryption.mode_overwrite = 0;
  g_settings.encryption.mode_replace = 0;
  // The answers are used in order: "&Add" for the existing-container question, then "&Yes" for the
  // first replace question; their second values, 1 and 2, are what the settings keep.
  QuestionDialog::SetNextAnswer({"&Add", 1, -1, QString()});
  QuestionDialog::SetNextAnswer({"&Yes", 2, -1, QString()});
  RunInput run;
  run.job = &job;
  run.selection = &selection;
  ProgressPage page(run);
  RunToEnd(page);
  QCOMPARE(page.result_flag(), 1);
  // The output question remembered "Add", the replace question "Always": the second member was
  // replaced without a question.
  QCOMPARE(QuestionDialog::Shown().size(), 2);
  QCOMPARE(g_settings.encryption.mode_overwrite, 1u);
  QCOMPARE(g_settings.encryption.mode_replace, 2u);
  QCOMPARE(job.output_question_mode, OutputQuestion::kAdd);
  QCOMPARE(job.replace_mode, ReplaceMode::kAlways);
  int replacing = 0;
  for (const QString& line : Lines(page))
    if (line.startsWith("Replacing ")) ++replacing;
  QCOMPARE(replacing, 2);
}

void ProgressTest::CancellingTheOutputQuestionEndsTheRunAsAborted() {
  std::vector<std::string> inputs = MakeFiles({"a.txt"}, 400);
  // Twenty bytes of value 7 make a file that is not a container, so the question offers no "&Add";
  // the test later checks that the file was left untouched.
  WriteBytes(*dir_ / "all.crv98", std::vector<uint8_t>(20, 7));
  FileList selection = Select(inputs);
  Job job;
  SetUpEncryption(job, dir_->path(), selection);
  job.output_mode = OutputMode::kSingle;
  job.single_output_name = *dir_ / "all.crv98";
  job.output_question_mode = OutputQuestion::kAsk;
  g_settings.encryption.mode_overwrite = 0;
  QuestionDialog::SetNextAnswer({"&Cancel", 2, -1, QString()});
  RunInput run;
  run.job = &job;
  run.selection = &selection;
  ProgressPage page(run);
  RunToEnd(page);
  // A file that is no container: no "&Add"; the cancel stores nothing.
  QCOMPARE(QuestionDialog::Shown().front().enabled, (QStringList{"&Overwrite", "&New", "&Cancel"}));
  QCOMPARE(g_settings.encryption.mode_overwrite, 0u);
  QStringList lines = Lines(page);
  QVERIFY(lines.contains(ThreadLine(job, "Current thread %d aborted by user !")));
  // A cancelled question ends the run as aborted, not as failed, so no line may contain "failed".
  for (const QString& line : lines) QVERIFY(!line.contains("failed"));
  QCOMPARE(ReadBytes(*dir_ / "all.crv98"), std::vector<uint8_t>(20, 7));
  QCOMPARE(page.result_flag(), 0);
}

void ProgressTest::OverwriteQuestionRemembersNever() {
  std::vector<std::string> inputs = MakeFiles({"a.txt", "b.txt"}, 500);
  FileList selection = Select(inputs);
  Job encryption;
  SetUpEncryption(encryption, dir_->path(), selection);
  QCOMPARE(EncryptPerFile(encryption, selection), 1);
  ScratchDir out;
  WriteBytes(out / "a.txt", std::vector<uint8_t>(3, 1));
  WriteBytes(out / "b.txt", std::vector<uint8_t>(3, 2));

  Job job;
  job.current_key = encryption.current_key;
  job.temp_folder = dir_->path();
  job.output_folder = out.path();
  job.overwrite_mode = OverwriteMode::kAsk;
  g_settings.decryption.mode_overwrite = 0;
  std::vector<ContainerEntry> containers(2);
  // drop strips the scratch directory's path and separator from each member's path, so the files
  // are written by name into out.
  uint32_t drop = static_cast<uint32_t>(dir_->path().size() + 1);
  for (int i = 0; i < 2; ++i) {
    containers[i].path = inputs[i] + ".crv98";
    containers[i].members = {{inputs[i], drop}};
  }
  // One "&Skip" answer is enough: storing 1 makes the overwrite mode kNever, so the second file is
  // skipped without a question and both existing files keep their bytes.
  QuestionDialog::SetNextAnswer({"&Skip", 1, -1, QString()});
  RunInput run;
  run.kind = RunKind::kDecryption;
  run.job = &job;
  run.containers = &containers;
  ProgressPage page(run);
  RunToEnd(page);
  QCOMPARE(QuestionDialog::Shown().size(), 1);
  QCOMPARE(QuestionDialog::Shown().front().caption, QString("Confirm File Overwrite"));
  QCOMPARE(g_settings.decryption.mode_overwrite, 1u);
  QCOMPARE(job.overwrite_mode, OverwriteMode::kNever);
  QCOMPARE(ReadBytes(out / "a.txt"), std::vector<uint8_t>(3, 1));
  QCOMPARE(ReadBytes(out / "b.txt"), std::vector<uint8_t>(3, 2));
}

void ProgressTest::WipeQuestionUncheckedStopsTheQuestions() {
  g_settings.wipe.confirm_wipe = 1;
  std::vector<std::string> inputs = MakeFiles({"a.txt", "b.txt", "c.txt"}, 200);
  FileList selection = Select(inputs);
  Job job;
  WipeSettings group;
  group.passes = 1;
  group.confirm = 1;
  // Only one answer is queued: after it, confirm_wipe in the settings and the group's confirm flag
  // both drop to 0, so the other two files are wiped without asking.
  QuestionDialog::SetNextAnswer({"&Yes", -1, 0, QString()});
  RunInput run;
  run.kind = RunKind::kWipe;
  run.job = &job;
  run.selection = &selection;
  run.wipe = &group;
  ProgressPage page(run);
  RunToEnd(page);
  QCOMPARE(QuestionDialog::Shown().size(), 1);
  QCOMPARE(g_settings.wipe.confirm_wipe, 0u);
  QCOMPARE(group.confirm, 0u);
  for (const std::string& input : inputs) QVERIFY(!FileExists(input));
}

QTEST_MAIN(ProgressTest)
#include "test_progress.moc"
