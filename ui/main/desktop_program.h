// The desktop program's start-up and shutdown: the main window, the command line, the settings
// start-up with its login dialogs, the program log, and at exit the stop line, the merge and the
// trimming of the log.
#pragma once
#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "job.h"
#include "main_window.h"
#include "startup_host.h"

namespace crv {

class DesktopProgram : public QObject {
  Q_OBJECT

 public:
  DesktopProgram();
  ~DesktopProgram() override;

  // Runs the start-up with the program's arguments (without its name). Returns 1 with the main
  // window shown and its "Wizards" page created, or 0 when a fatal step failed: the program then
  // ends with exit code 0, without the closing log line.
  int Start(const std::vector<std::string>& args);

  MainWindow* window() const { return window_; }
  StartupHost& host() { return host_; }
  Context& context() { return ctx_; }
  LogRecord* log() const { return log_.get(); }
  const CommandLine& command_line() const { return command_line_; }
  // The "-d" list file, when it was written.
  const std::string& list_path() const { return list_path_; }
  bool started_with_files() const { return started_with_files_; }

 signals:
  // The shutdown sequence has run; the program ends with exit_code.
  void finished(int exit_code);

 public slots:
  // Deletes the "-d" list file, writes the stop line, merges the log back (trimming it when its
  // limit is on) and closes the main window.
  void Shutdown();

 private:
  int Fail();

  StartupHost host_;
  Context ctx_;
  std::unique_ptr<LogRecord> log_;
  QPointer<MainWindow> window_;
  CommandLine command_line_;
  std::string list_path_;
  bool started_with_files_ = false;
  bool shut_down_ = false;
};

}  // namespace crv
