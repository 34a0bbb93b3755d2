// The Qt host: what a worker thread reports arrives on the interface thread in order, messages
// and questions are answered there while the worker waits, and a closed host answers unseen.
#include <QCoreApplication>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "qt_host.h"

using namespace crv;

namespace {
// Records what it is asked to show and the thread it was asked on.
class RecordingView : public HostView {
 public:
  // Every override calls Note() first, so any call that reaches the view off the interface thread
  // sets off_thread and fails the test's final check.
  void ShowField(int field, const std::string& text) override {
    Note();
    fields.push_back(std::to_string(field) + "=" + text);
  }
  void ShowLine(int id, const std::string& text) override {
    Note();
    lines.push_back({id, text});
  }
  // Removes the stored line whose id matches, so a deleted progress line disappears from the
  // recorded list.
  void RemoveLine(int id) override {
    Note();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].first == id) lines.erase(lines.begin() + static_cast<long>(i));
  }
  int ShowMessage(const std::string& caption, const std::string& text, int) override {
    Note();
    messages.push_back(caption + ": " + text);
    // The lines the worker wrote before asking are shown already.
    lines_at_message = lines.size();
    return kAnswerYes;
  }
  int AskReplace(const std::string& member, const std::string&, const std::string&,
                 ReplaceMode* mode) override {
    Note();
    messages.push_back("replace " + member);
    *mode = ReplaceMode::kAlways;
    return 1;
  }
  int AskOutputExists(std::string* path, const std::string&, bool, OutputQuestion* mode) override {
    Note();
    *path = "/new/name.crv98";
    *mode = OutputQuestion::kAdd;
    return 3;
  }
  void Note() {
    // The interface thread is taken to be the thread of the application object.
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) off_thread = true;
  }
  std::vector<std::pair<int, std::string>> lines;
  std::vector<std::string> fields;
  std::vector<std::string> messages;
  size_t lines_at_message = 0;
  bool off_thread = false;
};

std::vector<std::string> Texts(const RecordingView& view) {
  std::vector<std::string> texts;
  for (const auto& line : view.lines) texts.push_back(line.second);
  return texts;
}
}  // namespace

class HostTest : public QObject {
  Q_OBJECT
 private slots:
  void LinesAndFieldsFromTheWorkerArriveInOrderAndDeletesFindTheirLine();
  void MessagesAndQuestionsAreAnsweredOnTheInterfaceThreadWhileTheWorkerWaits();
  void OnTheInterfaceThreadEverythingShowsAtOnce();
  void AClosedHostAnswersAWaitingQuestionUnseen();
};

void HostTest::LinesAndFieldsFromTheWorkerArriveInOrderAndDeletesFindTheirLine() {
  RecordingView view;
  QtHost host(&view);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i) {
      int id = host.AddProgressLine("line " + std::to_string(i));
      // The engine replaces a line by deleting it: every tenth goes again.
      if (i % 10 == 0) host.DeleteProgressLine(id);
    }
    host.SetProgressField(2188, "3 file(s) left ");
    done = true;
  });
  // QTRY_VERIFY runs the event loop while it polls, and that loop is where the worker's queued
  // reports are delivered to the view.
  QTRY_VERIFY(done.load());
  worker.join();
  // The reports may still be queued when done becomes true, so the field is waited for separately.
  QTRY_COMPARE(view.fields.size(), size_t(1));
  std::vector<std::string> expected;
  for (int i = 0; i < 200; ++i)
    if (i % 10 != 0) expected.push_back("line " + std::to_string(i));
  QCOMPARE(Texts(view), expected);
  QCOMPARE(view.fields.front(), std::string("2188=3 file(s) left "));
  QVERIFY(!view.off_thread);
}

void HostTest::MessagesAndQuestionsAreAnsweredOnTheInterfaceThreadWhileTheWorkerWaits() {
  RecordingView view;
  QtHost host(&view);
  std::atomic<bool> done{false};
  int message_answer = 0;
  int replace_answer = -1;
  ReplaceMode replace = ReplaceMode::kAsk;
  int output_answer = -1;
  OutputQuestion output = OutputQuestion::kAsk;
  std::string path = "/old/name.crv98";
  std::thread worker([&] {
    host.AddProgressLine("before the message");
    // Each of these three calls blocks the worker until the interface thread has answered it, so
    // the answers can be read right after the join.
    message_answer = host.MessageBox("encode()", "text", kIconQuestion);
    replace_answer = host.AskReplace("/a.txt", "", "", &replace);
    output_answer = host.AskOutputExists(&path, "", true, &output);
    done = true;
  });
  QTRY_VERIFY(done.load());
  worker.join();
  QCOMPARE(message_answer, int(kAnswerYes));
  // Exactly one line existed when the message was shown: the line added just before it had already
  // arrived, so the order is kept across the two kinds of call.
  QCOMPARE(view.lines_at_message, size_t(1));
  QCOMPARE(replace_answer, 1);
  QCOMPARE(replace, ReplaceMode::kAlways);
  QCOMPARE(output_answer, 3);
  QCOMPARE(output, OutputQuestion::kAdd);
  QCOMPARE(path, std::string("/new/name.crv98"));
  QCOMPARE(view.messages, (std::vector<std::string>{"encode(): text", "replace /a.txt"}));
  QVERIFY(!view.off_thread);
}

void HostTest::OnTheInterfaceThreadEverythingShowsAtOnce() {
  RecordingView view;
  QtHost host(&view);
  // On the interface thread the host calls the view directly, so every effect can be checked right
  // away with no event loop.
  int first = host.AddProgressLine("one");
  host.AddProgressLine("two");
  host.SetProgressField(2186, " Input file: a ");
  QCOMPARE(Texts(view), (std::vector<std::string>{"one", "two"}));
  host.DeleteProgressLine(first);
  QCOMPARE(Texts(view), (std::vector<std::string>{"two"}));
  QCOMPARE(view.fields, (std::vector<std::string>{"2186= Input file: a "}));
  QCOMPARE(host.MessageBox("Info", "direct", kIconInfo), int(kAnswerYes));
}

void HostTest::AClosedHostAnswersAWaitingQuestionUnseen() {
  RecordingView view;
  QtHost host(&view);
  std::atomic<bool> done{false};
  int answer = -1;
  ReplaceMode replace = ReplaceMode::kAsk;
  std::thread worker([&] {
    answer = host.AskReplace("/a.txt", "", "", &replace);
    // Later calls come back at once, unseen.
    host.AddProgressLine("after the close");
    host.MessageBox("Info", "unseen", kIconInfo);
    done = true;
  });
  // The interface thread goes away from the page without serving the question first.
  // Waiting without running events: nothing serves the question meanwhile.
  while (host.WaitingCalls() == 0) std::this_thread::yield();
  // Closing releases the waiting worker with answer 0 and leaves the out-parameter as it was;
  // calls made after the close return without reaching the view.
  host.Close();
  worker.join();
  QCOMPARE(answer, 0);
  QCOMPARE(replace, ReplaceMode::kAsk);
  QVERIFY(view.messages.empty());
  QVERIFY(view.lines.empty());
}

QTEST_MAIN(HostTest)
#include "test_host.moc"
