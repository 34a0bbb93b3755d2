// The progress page that ends each wizard: the run header, the worker thread, the progress tick,
// end detection, final statistics and abort. The three pages (encryption, decryption, wipe) are
// this one class; what differs between them is a row of data.
#pragma once
#include <QDialog>
#include <QMap>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filelist.h"
#include "job.h"
#include "listing.h"
#include "progress_texts.h"
#include "qt_host.h"
#include "wipe.h"
#include "worker.h"

class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;

namespace crv {

struct PageKind;

// What a wizard hands its progress page: the run (filled from the settings and the wizard's
// pages, outliving the page) and its list. The page shows the run through a host of its own.
struct RunInput {
  RunKind kind = RunKind::kEncryption;
  Job* job = nullptr;
  const FileList* selection = nullptr;                      // encryption and wipe
  const std::vector<ContainerEntry>* containers = nullptr;  // decryption
  WipeSettings* wipe = nullptr;                             // the wipe run's group
  uint32_t decryption_type = 0;  // the type found for the files being decrypted
  std::string log_file;          // the log's name in the header; empty: "LogFile"
  // Runs instead of the kind's worker routine when set (a worker that is not one of the engine's).
  std::function<int()> routine;
};

// Mail is available when a sendmail program exists. The mail window replaces this.
bool MailAvailable();
// Replaces the check (an empty function restores it), for tests.
void SetMailAvailability(std::function<bool()> check);
// Called by "&Mail" with the produced files while no mail window exists; nothing by default.
void SetMailHandler(std::function<void(QWidget*, const std::vector<std::string>&)> handler);
// Called by the help key and button with the page's help topic.
void SetProgressHelpHandler(std::function<void(QWidget*, int)> handler);
// Called by the context menu's "About".
void SetProgressAboutHandler(std::function<void(QWidget*)> handler);

class ProgressPage : public QDialog, public HostView {
  Q_OBJECT
 public:
  explicit ProgressPage(const RunInput& run, QWidget* owner = nullptr);
  ~ProgressPage() override;

  // exec() returns 1 after a successful run, 0 otherwise.
  bool running() const { return running_; }
  // The worker ran and its end was seen.
  bool ended() const { return started_ && !running_; }
  int result_flag() const { return result_; }
  // The outputs an encryption run wrote, sorted (read after the end).
  const FileList& produced() const { return produced_; }
  QtHost& host() { return host_; }
  QLabel* field(int number) const { return fields_.value(number); }
  QListWidget* list() const { return list_; }
  QProgressBar* bar() const { return bar_; }
  QPushButton* abort_button() const { return abort_; }
  QPushButton* mail_button() const { return mail_; }
  uint64_t scale() const { return scale_; }
  // Sets the elapsed seconds (a picture of a run under way shows a time of its own).
  void set_elapsed(uint32_t seconds) { elapsed_ = seconds; }

  // HostView: the engine's reports, on the interface thread.
  void ShowField(int field, const std::string& text) override;
  void ShowLine(int id, const std::string& text) override;
  void RemoveLine(int id) override;
  int ShowMessage(const std::string& caption, const std::string& text, int icon) override;
  int AskSaveFileName(const std::string& title, const std::string& filter,
                      const std::string& default_ext, std::string* path) override;
  int AskReplace(const std::string& member, const std::string& member_info,
                 const std::string& input_info, ReplaceMode* mode) override;
  int AskOutputExists(std::string* path, const std::string& info, bool is_container,
                      OutputQuestion* mode) override;
  int AskOverwrite(const std::string& path, const std::string& existing_info,
                   const std::string& incoming_info, OverwriteMode* mode) override;
  int AskWipe(const std::string& path, const std::string& info, uint32_t* confirm) override;

  // The page's commands and timers.
  void OnStart();            // start the worker thread
  void OnTick();             // every 1000 ms while running
  void OnTimerThread();      // every 100 ms while running: end detection
  void OnFinalStatistics();  // after the end
  void OnAbort();            // Abort/OK, Cancel, the context menu's "Abort"
  void OnMail();
  void OnHelp();

  // Cancel (Escape, the window's close): as the Abort button.
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildWindow();
  // A line to the list, and to the log when the run logs.
  void AddLine(const std::string& text);
  void Log(const std::string& text);
  void SetField(int number, const std::string& text);
  void ShowContextMenu(const QPoint& pos);
  void MergeProducedList();
  std::function<int()> Routine();
  uint32_t& ConfirmCancel();

  RunInput run_;
  const PageKind& kind_;
  Job& job_;
  Host* previous_host_;
  QtHost host_;
  WorkerThread worker_;
  FileList produced_;
  std::unique_ptr<LogRecord> produced_list_;  // the decryption list's working copy
  QMap<int, QLabel*> fields_;
  QListWidget* list_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QPushButton* abort_ = nullptr;
  QPushButton* mail_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* menu_abort_ = nullptr;
  QTimer* tick_ = nullptr;
  QTimer* end_timer_ = nullptr;
  uint64_t scale_ = 1;
  uint32_t elapsed_ = 0;
  bool running_ = false;
  bool started_ = false;
  bool init_failed_ = false;
  int result_ = 0;
};

}  // namespace crv
