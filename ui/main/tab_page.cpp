// The common parts of the tab pages.
#include "tab_page.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "commands.h"
#include "ui_texts.h"

namespace crv {

TabPage::TabPage(QWidget* parent, int speed) : QWidget(parent) {
  // The panel gets the speed first and the slider then reads it back. A speed the panel turns into
  // another value therefore shows on the slider as that value.
  picture_ = new PicturePanel(this);
  picture_->SetSpeed(speed);
  speed_ = new QSlider(Qt::Horizontal, this);
  speed_->setObjectName(QStringLiteral("speed"));
  speed_->setRange(0, 10);
  speed_->setPageStep(1);
  speed_->setTickPosition(QSlider::TicksBelow);
  speed_->setTickInterval(1);
  speed_->setValue(picture_->speed());
  speed_->setToolTip(tr("Speed of the picture (0 stops it)"));
  // Moving the slider changes this page's picture at once and passes the position on through
  // speedChanged.
  connect(speed_, &QSlider::valueChanged, this, [this](int position) {
    picture_->SetSpeed(position);
    emit speedChanged(position);
  });

  auto* left = new QVBoxLayout;
  left->addWidget(picture_, 1);
  left->addWidget(speed_);
  column_ = new QVBoxLayout;
  column_->setSpacing(8);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(16);
  layout->addLayout(left, 1);
  layout->addLayout(column_);
  // The stretch goes in last. AddButton inserts each button just before it, so the buttons gather
  // at the top of the column.
  column_->addStretch(1);
}

QPushButton* TabPage::AddButton(int command, const QString& text, const QString& tool_tip,
                                bool always_on) {
  auto* button = new QPushButton(text, this);
  button->setObjectName(QStringLiteral("cmd%1").arg(command));
  button->setProperty("command", command);
  button->setMinimumWidth(190);
  button->setAutoDefault(false);
  // always_on keeps the button enabled with the caller's tool tip, whatever HasCommandWindow says.
  bool on = always_on || HasCommandWindow(command);
  button->setEnabled(on);
  button->setToolTip(on ? tool_tip : UiText(kTextNotAvailable));
  // The captured int shadows the signal named command, so the signal must be reached as
  // this->command.
  connect(button, &QPushButton::clicked, this, [this, command] { emit this->command(command); });
  column_->insertWidget(column_->count() - 1, button);
  buttons_.push_back(button);
  return button;
}

QPushButton* TabPage::AddDisabledButton(int command, const QString& text, const QString& tool_tip) {
  // always_on is passed so the given tool tip survives; the button is then disabled anyway.
  QPushButton* button = AddButton(command, text, tool_tip, true);
  button->setEnabled(false);
  return button;
}

QPushButton* TabPage::button(int command) const {
  // This is a linear search on the "command" property. When two buttons share a command, the first
  // one added wins.
  for (QPushButton* b : buttons_)
    if (b->property("command").toInt() == command) return b;
  return nullptr;
}

QMenu* TabPage::BuildContextMenu() {
  auto* menu = new QMenu(this);
  for (QPushButton* b : buttons_) {
    // Each entry copies the button's text and enabled state as they are when the menu is built.
    QAction* action = menu->addAction(b->text());
    action->setEnabled(b->isEnabled());
    int cmd = b->property("command").toInt();
    connect(action, &QAction::triggered, this, [this, cmd] { emit command(cmd); });
  }
  menu->addSeparator();
  const std::pair<int, QString> common[] = {
      {kCmdAbout, tr("&About")}, {kCmdHelp, tr("&Help")}, {kCmdExit, tr("E&xit")}};
  for (const auto& [cmd, text] : common) {
    QAction* action = menu->addAction(text);
    // The structured binding is copied into a plain int before the lambda captures it.
    int c = cmd;
    connect(action, &QAction::triggered, this, [this, c] { emit command(c); });
  }
  return menu;
}

QStringList TabPage::ContextMenuTexts() const {
  // The builder is non-const because it connects actions to this page. Here the menu is built only
  // to read its texts and is deleted at once.
  QMenu* menu = const_cast<TabPage*>(this)->BuildContextMenu();
  QStringList texts;
  for (QAction* action : menu->actions())
    texts << (action->isSeparator() ? QString() : action->text());
  delete menu;
  return texts;
}

void TabPage::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = BuildContextMenu();
  // popup returns at once, so the menu frees itself when it closes instead of being deleted here.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

}  // namespace crv
