// Start-up and shutdown of the desktop program.
#include "desktop_program.h"

#include <QTimer>

#include "commands.h"
#include "file.h"
#include "log.h"
#include "login.h"
#include "process.h"
#include "settings_table.h"
#include "startup.h"
#include "status.h"
#include "ui_texts.h"

namespace crv {

// host_ is declared before ctx_, so the context is handed the address of an already constructed
// host.
DesktopProgram::DesktopProgram() : ctx_(&host_) {}

DesktopProgram::~DesktopProgram() {
  // Dialogs go first, while their owner window still exists. window_ is null when deleteLater has
  // already run, and deleting null does nothing.
  host_.CloseDialogs();
  delete window_.data();
}

// Undoes what Start has done so far and returns 0 for Start to pass on. AllowClose is needed
// because closeEvent otherwise ignores the close and only emits exitRequested.
int DesktopProgram::Fail() {
  host_.CloseDialogs();
  if (!list_path_.empty()) DeleteFile(list_path_);
  list_path_.clear();
  started_with_files_ = false;
  if (window_) {
    window_->AllowClose();
    window_->close();
    window_->deleteLater();
  }
  return 0;
}

int DesktopProgram::Start(const std::vector<std::string>& args) {
  // The state of one run of the program, as a new process has it.
  g_first_run = false;
  g_logged_in = false;
  g_login_block.clear();
  shut_down_ = false;
  command_line_ = ParseCommandLine(args);

  // The main window first: the login dialogs open above it.
  window_ = new MainWindow(command_line_.speed);
  window_->show();
  host_.set_owner(window_);

  std::string program, folder;
  if (!GetExecutablePath(&program) || !GetCurrentFolder(&folder)) return Fail();
  // list_path_ is filled only when WriteCommandList returns 1, so a failed write leaves no file to
  // delete later.
  if (command_line_.decrypt)
    started_with_files_ = WriteCommandList(command_line_.names, folder, &list_path_) == 1;

  // Default file names and folders in the current folder, as defaults and current settings.
  InitDefaultSettings(folder);
  LoadDefaultSettings();

  // Each step's leftover dialogs are closed before its result is checked, on success and on
  // failure alike.
  int set_up = CheckPerUserInstall(ctx_);
  host_.CloseDialogs();
  if (!set_up) return Fail();
  int loaded = LoginAndLoadSettings(ctx_);
  host_.CloseDialogs();
  if (!loaded) return Fail();

  // ctx_.log is pointed at the record only once it exists, and Shutdown clears it again after
  // CloseProgramLog.
  log_ = OpenProgramLog(ctx_);
  if (!log_) return Fail();
  ctx_.log = log_.get();
  AddMsgToLog(ctx_, log_.get(), VersionLine().toStdString());
  if (g_logged_in) LogSealedKeySet(ctx_, log_.get());

  window_->CreatePages();
  // Only from here on does exitRequested reach Shutdown. During the login steps a close request is
  // ignored and goes nowhere.
  connect(window_, &MainWindow::exitRequested, this, &DesktopProgram::Shutdown);

  if (started_with_files_) {
    g_settings.decryption.list_file = list_path_;
    g_settings.decryption.load_list = 1;
    QPointer<MainWindow> window = window_;
    // A zero-delay shot runs once the event loop is running, after Start has returned. The guarded
    // pointer skips the call if the window was deleted in between.
    QTimer::singleShot(0, window_, [window] {
      if (window) window->RunCommand(kCmdDecryptionWizard);
    });
  }
  SetLastErrorCode(0);
  return 1;
}

void DesktopProgram::Shutdown() {
  // Exit, Escape, the close button and the menu can each emit exitRequested, so only the first
  // request runs the sequence.
  if (shut_down_) return;
  shut_down_ = true;
  if (!list_path_.empty() && FileExists(list_path_)) DeleteFile(list_path_);
  CloseProgramLog(ctx_, std::move(log_));
  ctx_.log = nullptr;
  if (window_) {
    // AllowClose must come before close, or closeEvent would ignore it and emit exitRequested
    // again.
    window_->AllowClose();
    window_->close();
    window_->deleteLater();
  }
  host_.set_owner(nullptr);
  emit finished(0);
}

}  // namespace crv
