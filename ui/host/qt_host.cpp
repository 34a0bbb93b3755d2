// The Qt host: queued fields and lines, blocking calls for messages and questions.
#include "qt_host.h"

#include <QCoreApplication>
#include <QThread>

namespace crv {

QtHost::QtHost(HostView* view) : view_(view), bridge_(new HostBridge(this)) {}

QtHost::~QtHost() {
  delete bridge_;
}

bool QtHost::OnInterfaceThread() const {
  return QThread::currentThread() == bridge_->thread();
}

int QtHost::WaitingCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(calls_.size());
}

void QtHost::Call(const std::function<void()>& task) {
  if (OnInterfaceThread()) {
    // What the worker queued before comes first.
    Drain();
    if (!closing_) task();
    return;
  }
  // The call is posted with the mutex held and the caller waits on the mutex's condition: every
  // hand-over between the two threads goes through this mutex, where thread checkers see it.
  std::unique_lock<std::mutex> lock(mutex_);
  if (closing_) return;
  Pending pending{&task, false};
  calls_.push_back(&pending);
  QMetaObject::invokeMethod(bridge_, "Serve", Qt::QueuedConnection);
  answered_.wait(lock, [&] { return pending.done || closing_; });
  // A host closed meanwhile never runs the task: the caller keeps its "cannot ask" answer.
  for (auto it = calls_.begin(); it != calls_.end(); ++it)
    if (*it == &pending) {
      calls_.erase(it);
      break;
    }
}

void QtHost::Serve() {
  // The lines the worker wrote before it asked are on the page before the question.
  Drain();
  Pending* pending = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (calls_.empty() || closing_) return;
    pending = calls_.front();
    calls_.pop_front();
  }
  (*pending->task)();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending->done = true;
  }
  answered_.notify_all();
}

void QtHost::Queue(Update update) {
  if (OnInterfaceThread()) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!closing_) updates_.push_back(std::move(update));
  } else {
    bool post = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (closing_) return;
      post = updates_.empty();
      updates_.push_back(std::move(update));
      // One queued call shows everything queued until it runs; posted under the mutex, like a
      // question.
      if (post) QMetaObject::invokeMethod(bridge_, "Drain", Qt::QueuedConnection);
    }
    return;
  }
  // On the interface thread it shows at once, after what the worker queued before.
  Drain();
}

void QtHost::Drain() {
  std::deque<Update> updates;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    updates.swap(updates_);
    if (closing_) return;
  }
  for (const Update& update : updates) {
    if (update.kind == 0)
      view_->ShowField(update.number, update.text);
    else if (update.kind == 1)
      view_->ShowLine(update.number, update.text);
    else
      view_->RemoveLine(update.number);
  }
}

void QtHost::Flush() {
  Drain();
}

void QtHost::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    updates_.clear();
    calls_.clear();
  }
  answered_.notify_all();
}

int QtHost::MessageBox(const std::string& caption, const std::string& text, int icon) {
  // A message nobody sees is taken as read.
  int answer = kAnswerOk;
  Call([&] { answer = view_->ShowMessage(caption, text, icon); });
  return answer;
}

void QtHost::SetProgressField(int field, const std::string& text) {
  Queue({0, field, text});
}

int QtHost::AddProgressLine(const std::string& text) {
  int id = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id = next_line_++;
  }
  Queue({1, id, text});
  return id;
}

void QtHost::DeleteProgressLine(int index) {
  Queue({2, index, std::string()});
}

int QtHost::AskSaveFileName(const std::string& title, const std::string& filter,
                            const std::string& default_ext, std::string* path) {
  int answer = 0;
  std::string name = *path;
  Call([&] { answer = view_->AskSaveFileName(title, filter, default_ext, &name); });
  if (answer) *path = name;
  return answer;
}

int QtHost::AskPassword(const std::string& caption, const std::string& prompt, Secret* password) {
  int answer = 0;
  Secret typed;
  Call([&] { answer = view_->AskPassword(caption, prompt, &typed); });
  if (answer) *password = typed;
  return answer;
}

// Each question works on a copy of the caller's mode, written back by the caller's thread once
// the answer is in.
int QtHost::AskReplace(const std::string& member, const std::string& member_info,
                       const std::string& input_info, ReplaceMode* mode) {
  int answer = 0;
  ReplaceMode chosen = *mode;
  Call([&] { answer = view_->AskReplace(member, member_info, input_info, &chosen); });
  *mode = chosen;
  return answer;
}

int QtHost::AskOutputExists(std::string* path, const std::string& info, bool is_container,
                            OutputQuestion* mode) {
  int answer = 0;
  OutputQuestion chosen = *mode;
  std::string name = *path;
  Call([&] { answer = view_->AskOutputExists(&name, info, is_container, &chosen); });
  *mode = chosen;
  if (answer == 3) *path = name;
  return answer;
}

int QtHost::AskOverwrite(const std::string& path, const std::string& existing_info,
                         const std::string& incoming_info, OverwriteMode* mode) {
  int answer = 0;
  OverwriteMode chosen = *mode;
  Call([&] { answer = view_->AskOverwrite(path, existing_info, incoming_info, &chosen); });
  *mode = chosen;
  return answer;
}

int QtHost::AskWipe(const std::string& path, const std::string& info, uint32_t* confirm) {
  int answer = 0;
  uint32_t chosen = *confirm;
  Call([&] { answer = view_->AskWipe(path, info, &chosen); });
  *confirm = chosen;
  return answer;
}

}  // namespace crv
