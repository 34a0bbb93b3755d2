// The help window over the compiled-in help pages.
#include "help_window.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "app_icon.h"

// Resources of a static library must be registered by name, outside any namespace.
static void InitHelpResources() {
  Q_INIT_RESOURCE(help);
}

namespace crv {

namespace {
// There is at most one help window. The guarded pointer becomes null once the window is deleted,
// for example after a close with WA_DeleteOnClose.
QPointer<HelpWindow>& Instance() {
  static QPointer<HelpWindow> window;
  return window;
}
}  // namespace

QUrl HelpPageUrl(int topic) {
  InitHelpResources();
  // Topic 212 gives ":/help/212.html" and finally "qrc:/help/212.html". A topic with no such
  // resource falls back to the index page.
  QString page = QStringLiteral(":/help/%1.html").arg(topic);
  if (topic == kHelpContents || !QFile::exists(page)) page = QStringLiteral(":/help/index.html");
  return QUrl(QStringLiteral("qrc") + page);
}

HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setWindowTitle(tr("Corvid 98 Help"));
  setWindowIcon(AppIcon());
  // Closing deletes the window, which clears Instance, so the next Show builds a new one.
  setAttribute(Qt::WA_DeleteOnClose);
  browser_ = new QTextBrowser(this);
  browser_->setOpenLinks(true);
  // Links inside the help pages open in the browser itself; external links are not handed to the
  // system.
  browser_->setOpenExternalLinks(false);
  auto* contents = new QPushButton(tr("&Contents"), this);
  auto* back = new QPushButton(tr("&Back"), this);
  auto* forward = new QPushButton(tr("&Forward"), this);
  auto* close_button = new QPushButton(tr("C&lose"), this);
  // Both buttons start disabled and are then driven by the browser's history signals.
  back->setEnabled(false);
  forward->setEnabled(false);
  connect(contents, &QPushButton::clicked, this, [this] { ShowTopic(kHelpContents); });
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
  connect(close_button, &QPushButton::clicked, this, &QWidget::close);
  new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { close(); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(contents);
  buttons->addWidget(back);
  buttons->addWidget(forward);
  buttons->addStretch(1);
  buttons->addWidget(close_button);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(browser_, 1);
  resize(560, 520);
}

void HelpWindow::ShowTopic(int topic) {
  QUrl url = HelpPageUrl(topic);
  // A topic that fell back to the index records kHelpContents. For example, topic 999 with no page
  // leaves topic() at 0, matching the page shown.
  topic_ = url.path() == QStringLiteral("/help/index.html") ? int(kHelpContents) : topic;
  browser_->setSource(url);
}

HelpWindow* HelpWindow::Show(int topic, QWidget* owner) {
  QWidget* top = owner ? owner->window() : nullptr;
  HelpWindow* window = Instance();
  // A window owned by a different top-level window is closed and replaced, so the help window
  // always sits above the current owner.
  if (window && window->parentWidget() != top) {
    window->close();
    window = nullptr;
  }
  if (!window) {
    window = new HelpWindow(top);
    Instance() = window;
  }
  window->ShowTopic(topic);
  // Raising and activating bring an already open window to the front as well.
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

HelpWindow* HelpWindow::Current() {
  return Instance();
}

}  // namespace crv
