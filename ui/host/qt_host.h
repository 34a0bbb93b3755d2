// The Qt host: the engine's fields, list lines, messages and questions, called from the worker
// thread and carried out by a view on the interface thread.
#pragma once
#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "host.h"

namespace crv {

// The interface-thread side of a QtHost: the window that shows what the engine reports. Every
// call comes on the interface thread. A question writes the remembered choice into *mode only on
// the answers that remember it.
class HostView {
 public:
  virtual ~HostView() = default;
  virtual void ShowField(int field, const std::string& text) = 0;
  // Lines carry the number the host gave them, so a later delete finds the right one.
  virtual void ShowLine(int id, const std::string& text) = 0;
  virtual void RemoveLine(int id) = 0;
  virtual int ShowMessage(const std::string& caption, const std::string& text, int icon) = 0;
  virtual int AskSaveFileName(const std::string& /*title*/, const std::string& /*filter*/,
                              const std::string& /*default_ext*/, std::string* /*path*/) {
    return 0;
  }
  virtual int AskPassword(const std::string& /*caption*/, const std::string& /*prompt*/,
                          Secret* /*password*/) {
    return 0;
  }
  virtual int AskReplace(const std::string& /*member*/, const std::string& /*member_info*/,
                         const std::string& /*input_info*/, ReplaceMode* /*mode*/) {
    return 0;
  }
  virtual int AskOutputExists(std::string* /*path*/, const std::string& /*info*/,
                              bool /*is_container*/, OutputQuestion* /*mode*/) {
    return 0;
  }
  virtual int AskOverwrite(const std::string& /*path*/, const std::string& /*existing_info*/,
                           const std::string& /*incoming_info*/, OverwriteMode* /*mode*/) {
    return 0;
  }
  virtual int AskWipe(const std::string& /*path*/, const std::string& /*info*/,
                      uint32_t* /*confirm*/) {
    return 0;
  }
};

class HostBridge;

// Made on the interface thread, with the view that outlives it. Fields and lines from another
// thread are queued and shown in order; messages and questions from another thread are shown by
// the interface thread while the caller waits for the answer (a queued call and a wait on the
// host's condition); on the interface thread everything is a direct call. Everything crosses
// under the host's mutex, so the two threads share nothing else.
class QtHost : public Host {
 public:
  explicit QtHost(HostView* view);
  ~QtHost() override;
  QtHost(const QtHost&) = delete;
  QtHost& operator=(const QtHost&) = delete;

  int MessageBox(const std::string& caption, const std::string& text, int icon) override;
  void SetProgressField(int field, const std::string& text) override;
  int AddProgressLine(const std::string& text) override;
  void DeleteProgressLine(int index) override;
  int AskSaveFileName(const std::string& title, const std::string& filter,
                      const std::string& default_ext, std::string* path) override;
  int AskPassword(const std::string& caption, const std::string& prompt, Secret* password) override;
  int AskReplace(const std::string& member, const std::string& member_info,
                 const std::string& input_info, ReplaceMode* mode) override;
  int AskOutputExists(std::string* path, const std::string& info, bool is_container,
                      OutputQuestion* mode) override;
  int AskOverwrite(const std::string& path, const std::string& existing_info,
                   const std::string& incoming_info, OverwriteMode* mode) override;
  int AskWipe(const std::string& path, const std::string& info, uint32_t* confirm) override;

  // Interface thread: from now on nothing more is shown; every message and question, waiting or
  // to come, gets at once the answer of a host that cannot ask (cancel, skip, leave). For a
  // window that must go while its worker still runs: after Close() it may join the worker.
  void Close();
  // Interface thread: shows the fields and lines queued so far.
  void Flush();

  bool OnInterfaceThread() const;
  // Calls from other threads waiting for the interface thread.
  int WaitingCalls();

 private:
  friend class HostBridge;
  struct Pending {
    const std::function<void()>* task;
    bool done;
  };
  struct Update {
    int kind;  // 0 field, 1 line, 2 delete
    int number;
    std::string text;
  };
  // Runs task on the interface thread and returns after it; a closed host skips it.
  void Call(const std::function<void()>& task);
  void Queue(Update update);
  void Drain();
  void Serve();

  HostView* view_;
  HostBridge* bridge_;
  std::mutex mutex_;
  std::condition_variable answered_;
  std::deque<Update> updates_;
  std::deque<Pending*> calls_;
  int next_line_ = 0;
  bool closing_ = false;
};

// The QObject that receives the queued calls on the interface thread.
class HostBridge : public QObject {
  Q_OBJECT
 public:
  explicit HostBridge(QtHost* host) : host_(host) {}
 public slots:
  void Drain() { host_->Drain(); }
  void Serve() { host_->Serve(); }

 private:
  QtHost* host_;
};

}  // namespace crv
