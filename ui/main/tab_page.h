// What every tab page of the main window has: its buttons in a column, the picture panel with
// the speed trackbar below it, and a context menu with the buttons' entries plus About, Help and
// Exit. Pages send their commands to the main window.
#pragma once
#include <QPushButton>
#include <QSlider>
#include <QWidget>
#include <vector>

#include "picture_panel.h"

class QVBoxLayout;

namespace crv {

class TabPage : public QWidget {
  Q_OBJECT

 public:
  TabPage(QWidget* parent, int speed);
  PicturePanel* picture() const { return picture_; }
  QSlider* speed_bar() const { return speed_; }
  const std::vector<QPushButton*>& buttons() const { return buttons_; }
  // The button of command, or nullptr.
  QPushButton* button(int command) const;
  // The context menu's entries as they would show (for tests): texts, empty for a separator.
  QStringList ContextMenuTexts() const;

 signals:
  void command(int command);
  void speedChanged(int position);

 protected:
  // A button for command: enabled when its window exists (always_on: the page handles it
  // itself), otherwise disabled with the tool tip "Not available in this version".
  QPushButton* AddButton(int command, const QString& text, const QString& tool_tip,
                         bool always_on = false);
  // A button that stays disabled with its own tool tip.
  QPushButton* AddDisabledButton(int command, const QString& text, const QString& tool_tip);
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QMenu* BuildContextMenu();

  PicturePanel* picture_;
  QSlider* speed_;
  QVBoxLayout* column_;
  std::vector<QPushButton*> buttons_;
};

}  // namespace crv
