// Pictures of the progress pages after real runs on scratch files, and of every question.
#include "gallery_shots.h"

#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <string>
#include <vector>

#include "display.h"
#include "filetime.h"
#include "progress_page.h"
#include "question_dialog.h"
#include "questions.h"
#include "settings_table.h"
#include "status.h"

namespace crv {

namespace {
void WriteSample(const std::string& path, int size, int seed) {
  QByteArray bytes(size, '\0');
  // Each seed starts the generator at a different value, so the three samples differ but come out
  // the same on every call.
  uint32_t x = static_cast<uint32_t>(seed) * 2654435761u + 1;
  for (int i = 0; i < size; ++i) {
    // x advances once per byte. (x >> 16) % 16 lies in 0..15, so every byte is one of the letters
    // 'a' to 'p'.
    x = x * 1103515245u + 12345u;
    // Text-like bytes, so that compression has something to do.
    bytes[i] = static_cast<char>('a' + (x >> 16) % 16);
  }
  QFile file(QString::fromStdString(path));
  // A file that cannot be opened is skipped without any report.
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

FileList Select(const std::vector<std::string>& paths) {
  FileList list;
  // Only paths that InsertFile accepts count toward the list's totals.
  for (const std::string& path : paths)
    if (FileNode* node = InsertFile(list, path, true)) AddToTotals(list, *node);
  return list;
}

// Runs the page until its worker has ended, then saves its picture.
void ShootPage(const RunInput& run, const QString& file) {
  // The page starts its worker from the event loop, so it makes no progress until the local loop
  // below runs.
  ProgressPage page(run);
  page.show();
  QEventLoop loop;
  QTimer poll;
  // The timer polls every 10 ms. The loop also ends when the page is hidden, for example by its
  // own done(0) when start-up fails.
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (page.ended() || !page.isVisible()) loop.quit();
  });
  poll.start(10);
  loop.exec();
  // The picture is taken after the end, so it shows the ended run's fields and lines.
  page.grab().save(file);
}

std::string SampleInfo(uint64_t size, int64_t seconds_ago) {
  // Seconds are scaled by 10,000,000, so file time counts 100-nanosecond ticks. For example, 86400
  // * 3 seconds back is three days before now.
  FILETIME when = CurrentFileTime() - static_cast<FILETIME>(seconds_ago) * 10000000ull;
  return FormatMsg("Date: %s, Size: %s bytes", {FormatDateText(when), FormatThousands(size)});
}
}  // namespace

void SaveRunWindowShots(const QString& folder) {
  QDir().mkpath(folder);
  // The settings are copied here and restored at the end, because this function writes scratch
  // values into g_settings.
  Settings saved = g_settings;
  // The scratch folder and everything in it are removed when temp goes out of scope.
  QTemporaryDir temp;
  std::string dir = temp.path().toStdString();
  // The runs touch nothing of the user's: lists and logs go to the scratch folder.
  g_settings.decryption.list_file = dir + "/CRV98.DEC";
  g_settings.decryption.temp_folder = dir;
  g_settings.general.log_file = "/home/user/corvid98/CRV98.LOG";
  for (OperationSettings* section :
       {&g_settings.encryption, &g_settings.decryption, &g_settings.wipe}) {
    // ProgressPage reads its section's thread_level as the worker's priority. It asks before an
    // abort when confirm_cancel is 1.
    section->thread_level = 1;
    section->confirm_cancel = 1;
  }
  QDir().mkpath(QString::fromStdString(dir + "/in"));
  QDir().mkpath(QString::fromStdString(dir + "/out"));
  std::vector<std::string> names = {"annual-report.txt", "minutes-2024-03.txt", "budget.csv"};
  // sizes[i] belongs to names[i]. The decryption total below sums these same numbers.
  std::vector<int> sizes = {48213, 7342, 130560};
  std::vector<std::string> inputs;
  for (size_t i = 0; i < names.size(); ++i) {
    inputs.push_back(dir + "/in/" + names[i]);
    WriteSample(inputs.back(), sizes[i], static_cast<int>(i) + 1);
  }

  // Encryption, one container per file.
  Job encryption;
  encryption.encryption_type = CipherType::kBlowfish;
  encryption.encryption_mode = CipherMode::kCbc;
  encryption.compression_type = Compression::kDeflate;
  encryption.current_key = std::string(112, 'A');
  encryption.current_iv = "0123456789ABCDEF";
  encryption.temp_folder = dir;
  encryption.output_question_mode = OutputQuestion::kOverwrite;
  encryption.logging_level = LogLevel::kSummary;
  encryption.wipe_passes = 3;
  encryption.wipe_zeros = 1;
  FileList selection = Select(inputs);
  // The counters come from the selection, so the page's bar and file count match the three
  // samples.
  encryption.files_left = selection.count;
  encryption.total_bytes = selection.byte_total;
  RunInput run;
  run.kind = RunKind::kEncryption;
  run.job = &encryption;
  run.selection = &selection;
  ShootPage(run, folder + "/progress-encryption.png");

  // Decryption of those containers into the output folder.
  Job decryption;
  decryption.current_key = encryption.current_key;
  decryption.encryption_mode = CipherMode::kCbc;
  decryption.compression_type = Compression::kDeflate;
  decryption.temp_folder = dir;
  decryption.output_folder = dir + "/out";
  decryption.overwrite_mode = OverwriteMode::kAlways;
  decryption.logging_level = LogLevel::kSummary;
  std::vector<ContainerEntry> containers;
  uint64_t total = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    ContainerEntry entry;
    // Each container is looked for at its input path plus ".crv98".
    entry.path = inputs[i] + ".crv98";
    // dir.size() + 4 counts dir and "/in/", so it is the index where the file's own name starts in
    // inputs[i]. With dir "/tmp/x" it is 10.
    entry.members = {{inputs[i], static_cast<uint32_t>(dir.size() + 4)}};
    containers.push_back(entry);
    total += static_cast<uint64_t>(sizes[i]);
  }
  decryption.files_left = static_cast<uint32_t>(inputs.size());
  decryption.total_bytes = total;
  // The RunInput is reset between runs so that no pointer of the previous run, such as selection,
  // carries over.
  run = RunInput();
  run.kind = RunKind::kDecryption;
  run.job = &decryption;
  run.containers = &containers;
  run.decryption_type = Number(CipherType::kBlowfish);
  ShootPage(run, folder + "/progress-decryption.png");

  // Wiping the decrypted files.
  Job wipe;
  wipe.logging_level = LogLevel::kSummary;
  WipeSettings group;
  group.passes = 3;
  group.zeros_last = 1;
  group.confirm = 0;
  std::vector<std::string> outputs;
  // The wipe targets the decrypted copies in the output folder, not the samples in the input
  // folder.
  for (const std::string& name : names) outputs.push_back(dir + "/out/" + name);
  FileList wipe_selection = Select(outputs);
  wipe.files_left = wipe_selection.count;
  wipe.total_bytes = wipe_selection.byte_total;
  run = RunInput();
  run.kind = RunKind::kWipe;
  run.job = &wipe;
  run.selection = &wipe_selection;
  run.wipe = &group;
  ShootPage(run, folder + "/progress-wipe.png");

  // The questions, each saved and closed as soon as it shows.
  QString next;
  // The hook saves each question's picture under whatever next holds, since next is captured by
  // reference. It then rejects the dialog, so each Ask call returns without anyone answering.
  QuestionDialog::SetShownHook([&](QDialog* dialog) {
    dialog->grab().save(folder + "/" + next);
    dialog->reject();
  });
  const std::string long_path =
      "/home/user/Documents/Projects/2024/Quarterly reports/summary-final.txt";
  next = "question-replace.png";
  ReplaceMode replace = ReplaceMode::kAsk;
  AskReplaceItem(nullptr, long_path, SampleInfo(48213, 86400 * 3), SampleInfo(51002, 60), &replace);
  next = "question-overwrite.png";
  OverwriteMode overwrite = OverwriteMode::kAsk;
  AskOverwriteFile(nullptr, dir + "/out/annual-report.txt", SampleInfo(48213, 7200),
                   SampleInfo(48213, 86400 * 40), &overwrite);
  next = "question-output.png";
  OutputQuestion output = OutputQuestion::kAsk;
  std::string archive = "/home/user/archive.crv98";
  AskOutputFile(nullptr, &archive, SampleInfo(186115, 3600), true, false, &output);
  next = "question-wipe.png";
  uint32_t confirm = 1;
  AskWipeItem(nullptr, long_path, SampleInfo(48213, 86400), &confirm);
  next = "question-cancel.png";
  uint32_t confirm_cancel = 1;
  AskCancel(nullptr, QStringLiteral("Do you want to abort the current thread ?"), &confirm_cancel);
  next = "question-create-folder.png";
  AskCreateFolder(nullptr, "/home/user/Documents/decrypted");
  next = "question-key-confirm.png";
  Secret key = std::string(112, 'A');
  ConfirmKey(nullptr, &key, 9);
  // The hook is removed before next goes out of scope, because the lambda holds a reference to it.
  QuestionDialog::SetShownHook(nullptr);
  // This restores the settings copied at the start, undoing the scratch paths and flags.
  g_settings = saved;
}

}  // namespace crv
