// The progress page of the three runs.
#include "progress_page.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "file.h"
#include "log.h"
#include "questions.h"
#include "run_program.h"
#include "settings_table.h"
#include "status.h"
#include "string_table.h"

namespace crv {

// What differs between the three pages.
struct PageKind {
  const char* caption;
  // This selects the settings section whose thread_level and confirm_cancel the page reads and
  // writes.
  OperationSettings Settings::*section;  // "Thread Level", "Confirm Cancel" ...
  // This says whether the output row is built. Without that row, ShowField drops text sent to the
  // field.
  bool output_field;
  bool mail;           // the "&Mail" button
  // Only encryption sets this flag. The constructor then opens a log of produced files, which
  // MergeProducedList merges into the decryption list file.
  bool produced_list;  // the produced files go to the decryption list file
  int help_topic;
};

namespace {
// The table is indexed by static_cast<int>(run.kind), so the rows must stay in the order of
// RunKind's values: encryption, decryption, wipe.
constexpr PageKind kPageKinds[] = {
    {"Encryption Wizard - Step 4 of 4", &Settings::encryption, true, true, true, 210},
    {"Decryption Wizard - Step 4 of 4", &Settings::decryption, true, false, false, 214},
    {"Wipe Wizard - Step 3 of 3", &Settings::wipe, false, false, false, 217},
};

// This item data role holds each list line's id, which RemoveLine matches.
constexpr int kRoleLine = Qt::UserRole + 1;

// The hooks are function-local statics, so each one exists on first use whatever the order of
// static start-up. An empty function means no hook is set.
std::function<bool()>& MailCheck() {
  static std::function<bool()> check;
  return check;
}
std::function<void(QWidget*, const std::vector<std::string>&)>& MailHandler() {
  static std::function<void(QWidget*, const std::vector<std::string>&)> handler;
  return handler;
}
std::function<void(QWidget*, int)>& HelpHandler() {
  static std::function<void(QWidget*, int)> handler;
  return handler;
}
std::function<void(QWidget*)>& AboutHandler() {
  static std::function<void(QWidget*)> handler;
  return handler;
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}
}  // namespace

bool MailAvailable() {
  // A check set through SetMailAvailability replaces the search for sendmail entirely.
  if (MailCheck()) return MailCheck()();
  return FileExists("/usr/sbin/sendmail") || FileExists("/usr/lib/sendmail") ||
         !FindProgram("sendmail").empty();
}

void SetMailAvailability(std::function<bool()> check) {
  MailCheck() = std::move(check);
}

void SetMailHandler(std::function<void(QWidget*, const std::vector<std::string>&)> handler) {
  MailHandler() = std::move(handler);
}

void SetProgressHelpHandler(std::function<void(QWidget*, int)> handler) {
  HelpHandler() = std::move(handler);
}

void SetProgressAboutHandler(std::function<void(QWidget*)> handler) {
  AboutHandler() = std::move(handler);
}

ProgressPage::ProgressPage(const RunInput& run, QWidget* owner)
    : QDialog(owner),
      run_(run),
      kind_(kPageKinds[static_cast<int>(run.kind)]),
      job_(*run.job),
      previous_host_(run.job->host),
      host_(this) {
  // An empty log name in the run falls back to the general setting.
  if (run_.log_file.empty()) run_.log_file = g_settings.general.log_file;
  // The job reports to this page while the page lives. The previous host is restored in the
  // destructor.
  job_.host = &host_;
  setWindowTitle(QString::fromLatin1(kind_.caption));
  BuildWindow();

  // Page opening: the bar's scale, the counters, the produced-files list, the header.
  uint64_t total = job_.total_bytes.load(std::memory_order_relaxed);
  scale_ = ProgressScale(total);
  // ProgressRange fits the total to the bar's scale. The minimum of 1 keeps the range from being
  // 0..0, which QProgressBar shows as a busy indicator.
  bar_->setRange(0, std::max(ProgressRange(total, scale_), 1));
  bar_->setValue(0);
  // The counters and the abort flag are reset before any worker exists, so the run starts from
  // zero.
  job_.bytes_done.store(0, std::memory_order_relaxed);
  elapsed_ = 0;
  job_.ClearAbort();
  running_ = false;
  if (kind_.produced_list) {
    // A log that cannot be created marks the page as failed. OnStart then closes it with 0 without
    // starting a thread.
    produced_list_ =
        CreateFileLog(job_, g_settings.decryption.list_file, g_settings.decryption.temp_folder);
    if (!produced_list_) init_failed_ = true;
    // The job gets a plain pointer, while produced_list_ keeps the log until MergeProducedList
    // hands it on.
    job_.output_list_file = produced_list_.get();
  }
  HeaderInput header;
  header.kind = run_.kind;
  header.log_file = run_.log_file;
  header.decryption_type = run_.decryption_type;
  header.wipe = run_.wipe;
  for (const HeaderLine& line : RunHeader(job_, header)) {
    // Field 0 means a line for the list and the log. Any other number fills that field, and the
    // text is logged only when the line asks for it.
    if (line.field == 0)
      AddLine(line.text);
    else {
      SetField(line.field, line.text);
      if (line.logged) Log(line.text);
    }
  }
  // The host is flushed so the header reaches the window before the worker's first line.
  host_.Flush();
  // The thread starts once the page runs.
  QTimer::singleShot(0, this, &ProgressPage::OnStart);
}

ProgressPage::~ProgressPage() {
  tick_->stop();
  end_timer_->stop();
  // started_ is false when no thread was made, so in that case there is nothing to stop.
  if (started_ && !worker_.ended.load()) {
    // Going while the worker runs: it is stopped, and whatever it asks meanwhile is answered
    // unseen, so the join below never waits for a question.
    host_.Close();
    job_.RequestAbort();
  }
  // The join comes before the merge and the host's restore, so the worker never writes to a list
  // or a host that is already gone.
  JoinWorker(&worker_);
  MergeProducedList();
  job_.host = previous_host_;
}

void ProgressPage::BuildWindow() {
  auto* outer = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(4);
  // Each label is stored in fields_ under its number, which ShowField looks up.
  auto make_field = [&](int number) {
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("field%1").arg(number));
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(200);
    // Ignoring the width hint keeps a long path from widening the window; the text is cut instead.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    label->setMinimumHeight(label->fontMetrics().height() + 6);
    fields_.insert(number, label);
    return label;
  };
  // Two columns: paths and the log name take a row each, the counters share rows.
  int row = 0;
  // For encryption the rows are: input; output; log; method|option; files|bytes left; done|time;
  // throughput. The wipe page lacks the output row.
  grid->addWidget(make_field(kFieldInput), row++, 0, 1, 2);
  if (kind_.output_field) grid->addWidget(make_field(kFieldOutput), row++, 0, 1, 2);
  grid->addWidget(make_field(kFieldLog), row++, 0, 1, 2);
  grid->addWidget(make_field(kFieldMethod), row, 0);
  grid->addWidget(make_field(kFieldOption), row++, 1);
  grid->addWidget(make_field(kFieldFiles), row, 0);
  grid->addWidget(make_field(kFieldBytesLeft), row++, 1);
  grid->addWidget(make_field(kFieldDone), row, 0);
  grid->addWidget(make_field(kFieldTime), row++, 1);
  grid->addWidget(make_field(kFieldThroughput), row++, 0);
  for (int column = 0; column < 2; ++column) grid->setColumnStretch(column, 1);
  outer->addLayout(grid);

  bar_ = new QProgressBar;
  bar_->setObjectName(QStringLiteral("bar2190"));
  bar_->setTextVisible(false);
  outer->addWidget(bar_);

  list_ = new QListWidget;
  list_->setObjectName(QStringLiteral("list2207"));
  list_->setMinimumSize(680, 220);
  // A right-click on the list opens menu_ at the cursor through ShowContextMenu.
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_->setUniformItemSizes(true);
  connect(list_, &QWidget::customContextMenuRequested, this, &ProgressPage::ShowContextMenu);
  outer->addWidget(list_, 1);

  auto* buttons = new QHBoxLayout;
  if (kind_.mail) {
    mail_ = new QPushButton(QStringLiteral("&Mail"));
    mail_->setObjectName(QStringLiteral("button2947"));
    mail_->setAutoDefault(false);
    // Mail stays off until a run has ended and a mail program is found.
    mail_->setEnabled(false);
    connect(mail_, &QPushButton::clicked, this, &ProgressPage::OnMail);
    buttons->addWidget(mail_);
  }
  buttons->addStretch(1);
  abort_ = new QPushButton(QStringLiteral("Abort"));
  abort_->setObjectName(QStringLiteral("button2998"));
  // Abort is the default button. It turns into OK when the run ends, and the same slot then closes
  // the page.
  abort_->setDefault(true);
  connect(abort_, &QPushButton::clicked, this, &ProgressPage::OnAbort);
  buttons->addWidget(abort_);
  auto* help = new QPushButton(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("button2997"));
  help->setAutoDefault(false);
  connect(help, &QPushButton::clicked, this, &ProgressPage::OnHelp);
  buttons->addWidget(help);
  outer->addLayout(buttons);

  menu_ = new QMenu(this);
  // The action is kept so its text can follow the button's, from Abort to OK.
  menu_abort_ = menu_->addAction(QStringLiteral("Abort"), this, &ProgressPage::OnAbort);
  menu_->addAction(QStringLiteral("About"), this, [this] {
    // Without a handler, a plain about box shows.
    if (AboutHandler())
      AboutHandler()(this);
    else
      QMessageBox::about(this, QStringLiteral("About"), QStringLiteral("Corvid 98"));
  });
  menu_->addAction(QStringLiteral("Help"), this, &ProgressPage::OnHelp);

  tick_ = new QTimer(this);
  // Each timeout adds one second to elapsed_, so the time shown counts ticks rather than reading a
  // clock.
  tick_->setInterval(1000);
  connect(tick_, &QTimer::timeout, this, &ProgressPage::OnTick);
  end_timer_ = new QTimer(this);
  // This timer polls for the worker's end every 100 ms, so the end is handled on the interface
  // thread.
  end_timer_->setInterval(100);
  connect(end_timer_, &QTimer::timeout, this, &ProgressPage::OnTimerThread);
}

uint32_t& ProgressPage::ConfirmCancel() {
  // This returns a reference into g_settings, so AskCancel can store the user's choice in the
  // setting itself.
  return (g_settings.*kind_.section).confirm_cancel;
}

std::function<int()> ProgressPage::Routine() {
  // A routine given in the run takes the place of the built-in ones.
  if (run_.routine) return run_.routine;
  // The lambdas hold the job by reference and the inputs by pointer, so all of these must outlive
  // the worker, which the destructor joins.
  Job& job = job_;
  switch (run_.kind) {
    case RunKind::kEncryption: {
      const FileList* selection = run_.selection;
      // The encryption routines get produced_, whose paths OnMail later sends.
      FileList* produced = &produced_;
      if (job.output_mode == OutputMode::kSingle)
        return [&job, selection, produced] { return EncryptSingle(job, *selection, produced); };
      return [&job, selection, produced] { return EncryptPerFile(job, *selection, produced); };
    }
    case RunKind::kDecryption: {
      const std::vector<ContainerEntry>* containers = run_.containers;
      return [&job, containers] { return DecryptContainers(job, *containers); };
    }
    case RunKind::kWipe: {
      const FileList* selection = run_.selection;
      WipeSettings* group = run_.wipe;
      return [&job, selection, group] { return WipeSelection(job, *selection, group); };
    }
  }
  // This is reached only for a kind outside the three cases; the worker then returns 0 at once.
  return [] { return 0; };
}

void ProgressPage::OnStart() {
  if (init_failed_) {
    // done(0) closes the page, and no thread is started.
    done(0);
    return;
  }
  // The section's thread level serves as the worker's priority and appears in the worker's first
  // line.
  uint32_t level = (g_settings.*kind_.section).thread_level;
  job_.thread_priority = level;
  // The thread's number is known once it runs: it announces itself before its work.
  std::function<int()> routine = Routine();
  Job& job = job_;
  auto announced = [&job, level, routine] {
    // This runs on the worker, after the thread exists, so the first line names the real thread
    // id.
    if (job.host)
      job.host->AddProgressLine(FormatMsg("Thread %d at priority %ld created",
                                          {job.thread_id.load(), static_cast<long>(level)}));
    return routine();
  };
  // Without a thread nothing else happens: Abort closes the page with 0.
  if (!StartWorker(job_, &worker_, announced, level)) return;
  // These flags are set only after a thread exists. The destructor closes the host and aborts only
  // when started_ is true.
  started_ = true;
  running_ = true;
  if (mail_) mail_->setEnabled(false);
  tick_->start();
  end_timer_->start();
}

void ProgressPage::OnTick() {
  // Ticks after the end are ignored, so the elapsed time stops with the run.
  if (!running_) return;
  ++elapsed_;
  uint64_t total = job_.total_bytes.load(std::memory_order_relaxed);
  uint64_t done = job_.bytes_done.load(std::memory_order_relaxed);
  SetField(kFieldTime, ElapsedText(elapsed_));
  // Bytes left is clamped at 0 if done has passed total.
  SetField(kFieldBytesLeft, BytesLeftText(total > done ? total - done : 0));
  SetField(kFieldDone, BytesDoneText(done));
  // Throughput stays blank while nothing is done.
  if (done != 0) SetField(kFieldThroughput, ThroughputText(done, elapsed_));
  // The bar's value is done divided by scale_, capped at the maximum. With scale_ at 1024 and 5000
  // bytes done, it stands at 4.
  bar_->setValue(static_cast<int>(std::min<uint64_t>(done / scale_, bar_->maximum())));
}

void ProgressPage::OnTimerThread() {
  // Until the worker has ended this does nothing, so the polling costs little while the run goes
  // on.
  if (!running_ || !worker_.ended.load()) return;
  // The thread has returned: the join does not wait.
  int exit_code = JoinWorker(&worker_);
  // Its last lines come before the end's.
  host_.Flush();
  running_ = false;
  tick_->stop();
  end_timer_->stop();
  // From here on, Abort and its menu entry close the page with result_.
  abort_->setText(QStringLiteral("OK"));
  menu_abort_->setText(QStringLiteral("OK"));
  uint32_t status = job_.last_error.load(std::memory_order_relaxed);
  uint32_t thread = job_.thread_id.load();
  // An aborted job passes a fixed code instead of last_error, so EndOf sees the abort even if the
  // worker recorded another status.
  switch (EndOf(exit_code, job_.Aborted() ? 2581 : status)) {
    case kRunCompleted:
      AddLine(FormatMsg("Thread %d successfully completed !", {thread}));
      // result_ is 1 only for a completed run. It is what done returns once the user presses OK.
      result_ = 1;
      break;
    case kRunAborted:
      // The abort line was written when the user aborted.
      result_ = 0;
      break;
    case kRunFailed:
      AddLine(MessageText(2003, "OnTimerThread", {thread, static_cast<long>(status)}));
      result_ = 0;
      break;
  }
  OnFinalStatistics();
  // Mail is offered only after the end, and only if a mail program is found.
  if (mail_) mail_->setEnabled(MailAvailable());
  host_.Flush();
}

void ProgressPage::OnFinalStatistics() {
  uint64_t total = job_.total_bytes.load(std::memory_order_relaxed);
  uint64_t done = job_.bytes_done.load(std::memory_order_relaxed);
  std::string time = ElapsedText(elapsed_);
  SetField(kFieldTime, time);
  AddLine(time);
  std::string processed = ProcessedText(done, total);
  SetField(kFieldDone, processed);
  AddLine(processed);
  if (done != 0) {
    std::string throughput = ThroughputText(done, elapsed_);
    SetField(kFieldThroughput, throughput);
    AddLine(throughput);
  }
  bar_->setValue(static_cast<int>(std::min<uint64_t>(done / scale_, bar_->maximum())));
  // The end shows no bytes or files left, whatever the counters say.
  SetField(kFieldBytesLeft, BytesLeftText(0));
  SetField(kFieldFiles, FilesLeftText(0));
}

void ProgressPage::OnAbort() {
  // Not running covers both an ended run and a page whose thread never started. The abort flag is
  // cleared, the produced list is merged, and the page closes with result_.
  if (!running_) {
    job_.ClearAbort();
    MergeProducedList();
    done(result_);
    return;
  }
  // With confirm_cancel at 1 the user is asked first. AskCancel gets the setting's address, so its
  // answer can change the setting.
  if (ConfirmCancel() == 1) {
    if (AskCancel(this, QString::fromLatin1(LoadString(1748)), &ConfirmCancel()) != 1) return;
    // The run may have ended while the question was open.
    if (!running_) return;
  }
  // The page stays open. OnTimerThread handles the worker's end later, without writing another
  // abort line.
  job_.RequestAbort();
  AddLine(FormatMsg("Current thread %d aborted by user !", {job_.thread_id.load()}));
}

void ProgressPage::OnMail() {
  // Mail is ignored while a run goes on or when no mail program is found.
  if (!MailAvailable() || running_) return;
  std::vector<std::string> files;
  for (const FileNode& node : produced_.nodes) files.push_back(node.path);
  // Without a handler, nothing is sent.
  if (MailHandler()) MailHandler()(this, files);
}

void ProgressPage::OnHelp() {
  if (HelpHandler()) HelpHandler()(this, kind_.help_topic);
}

void ProgressPage::reject() {
  // Escape and the window's close button end up here. They therefore ask and abort a running job
  // instead of closing the page under it.
  OnAbort();
}

void ProgressPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    OnHelp();
    return;
  }
  // Other keys keep QDialog's handling: Escape goes to reject and Enter to the default button.
  QDialog::keyPressEvent(event);
}

void ProgressPage::MergeProducedList() {
  // There is nothing to do when there is no list, as on the decryption and wipe pages.
  if (!produced_list_) return;
  // The job's pointer is cleared before the log is handed over, so the job never points at a
  // closed log.
  job_.output_list_file = nullptr;
  MergeAndCloseLogFile(job_, std::move(produced_list_), g_settings.decryption.list_file,
                       kDecryptionList);
}

void ProgressPage::AddLine(const std::string& text) {
  host_.AddProgressLine(text);
  Log(text);
}

void ProgressPage::Log(const std::string& text) {
  // Nothing is logged at level kNothing or when no log is open.
  if (job_.logging_level != LogLevel::kNothing && job_.log) AddMsgToLog(job_, job_.log, text);
}

void ProgressPage::SetField(int number, const std::string& text) {
  host_.SetProgressField(number, text);
}

void ProgressPage::ShowContextMenu(const QPoint& pos) {
  menu_->exec(list_->viewport()->mapToGlobal(pos));
}

void ProgressPage::ShowField(int field, const std::string& text) {
  // A number without a label, such as the output field on the wipe page, is ignored.
  if (QLabel* label = fields_.value(field)) label->setText(Q(text));
}

void ProgressPage::ShowLine(int id, const std::string& text) {
  auto* item = new QListWidgetItem(Q(text));
  // The id stored under kRoleLine lets RemoveLine find this line later.
  item->setData(kRoleLine, id);
  list_->addItem(item);
  list_->scrollToBottom();
}

void ProgressPage::RemoveLine(int id) {
  // The search runs from the bottom and removes only the newest line with that id. takeItem gives
  // up ownership, so the item is deleted here.
  for (int row = list_->count() - 1; row >= 0; --row) {
    if (list_->item(row)->data(kRoleLine).toInt() == id) {
      delete list_->takeItem(row);
      return;
    }
  }
}

int ProgressPage::ShowMessage(const std::string& caption, const std::string& text, int icon) {
  return ShowMessageBox(this, caption, text, icon);
}

int ProgressPage::AskSaveFileName(const std::string& title, const std::string& filter,
                                  const std::string& default_ext, std::string* path) {
  return AskSaveName(this, title, filter, default_ext, path);
}

// The questions: the run's copy of the choice comes back through *mode (the host hands it to the
// worker); the setting of the same name is written here, so later runs start from it.
int ProgressPage::AskReplace(const std::string& member, const std::string& member_info,
                             const std::string& input_info, ReplaceMode* mode) {
  bool remembered = false;
  int answer = AskReplaceItem(this, member, member_info, input_info, mode, &remembered);
  // The setting changes only when the dialog reports the choice as remembered; otherwise only this
  // run's mode changes.
  if (remembered) g_settings.encryption.mode_replace = Number(*mode);
  return answer;
}

int ProgressPage::AskOutputExists(std::string* path, const std::string& info, bool is_container,
                                  OutputQuestion* mode) {
  bool remembered = false;
  int answer = AskOutputFile(this, path, info, is_container, job_.sfx, mode, &remembered);
  // The same rule applies here; a remembered choice is stored in the encryption section.
  if (remembered) g_settings.encryption.mode_overwrite = Number(*mode);
  return answer;
}

int ProgressPage::AskOverwrite(const std::string& path, const std::string& existing_info,
                               const std::string& incoming_info, OverwriteMode* mode) {
  bool remembered = false;
  int answer = AskOverwriteFile(this, path, existing_info, incoming_info, mode, &remembered);
  // Only a decryption run stores the choice. On other runs it stays with this run alone.
  if (remembered && run_.kind == RunKind::kDecryption)
    g_settings.decryption.mode_overwrite = Number(*mode);
  return answer;
}

int ProgressPage::AskWipe(const std::string& path, const std::string& info, uint32_t* confirm) {
  bool wipe_run = run_.kind == RunKind::kWipe;
  return AskWipeItem(this, path, info, confirm, [wipe_run](uint32_t value) {
    // The callback stores the choice only on a wipe run.
    if (wipe_run) g_settings.wipe.confirm_wipe = value;
  });
}

}  // namespace crv
