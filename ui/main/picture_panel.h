// The picture panel of a tab page: inside a sunken frame, a window onto the screen's content
// (where the system lets a program read it, as on X11) or onto the program's own picture, that
// drifts one pixel right and down a step and turns back at the edges.
#pragma once
#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QTimer>

namespace crv {

class PicturePanel : public QFrame {
  Q_OBJECT

 public:
  explicit PicturePanel(QWidget* parent);
  // Speed position 0 (still) to 10; other values give 5.
  void SetSpeed(int position);
  int speed() const { return speed_; }
  // Milliseconds between steps at a speed position (0: never).
  static int StepPeriod(int position);
  // One step: draws the content at the offset, then moves the offset.
  void Step();
  QPoint offset() const { return offset_; }
  QSize source_size() const { return source_size_; }
  bool reads_screen() const { return reads_screen_; }
  bool animating() const { return timer_.isActive(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QRect Inner() const;
  QImage Capture(const QRect& area) const;

  QTimer timer_;
  int speed_ = 5;
  QPoint offset_;
  QPoint step_{1, 1};
  QSize source_size_;
  bool reads_screen_ = false;
  bool started_ = false;
  QImage frame_;
};

// The program's own picture (cached): what the panel shows where the screen cannot be read.
const QImage& OwnPicture();

}  // namespace crv
