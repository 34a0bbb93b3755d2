// The picture panel's animation.
#include "picture_panel.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QScreen>
#include <climits>

#include "app_icon.h"

namespace crv {

namespace {
// The margin between the frame's edge and the drawn picture, on each side.
constexpr int kInset = 5;
// The first frame comes this many milliseconds after the first show, before the timer takes over.
constexpr int kFirstStepMs = 50;
// Step periods by speed position; position 0 never steps.
constexpr int kPeriods[11] = {0, 2048, 1024, 512, 256, 128, 64, 32, 16, 1, 1};
}  // namespace

const QImage& OwnPicture() {
  // The picture is built once, on first use, as a static local, and shared by every panel.
  static const QImage picture = [] {
    QImage image(1024, 768, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 1024, 768);
    sky.setColorAt(0, QColor(0x1f, 0x35, 0x60));
    sky.setColorAt(0.5, QColor(0x2e, 0x6f, 0x8e));
    sky.setColorAt(1, QColor(0x14, 0x24, 0x40));
    p.fillRect(image.rect(), sky);
    // Soft lights, then a lattice of small locks.
    const QPoint lights[] = {{180, 160}, {700, 120}, {420, 520}, {880, 600}, {120, 640}};
    for (const QPoint& c : lights) {
      QRadialGradient glow(c, 220);
      glow.setColorAt(0, QColor(255, 255, 255, 70));
      glow.setColorAt(1, QColor(255, 255, 255, 0));
      p.setPen(Qt::NoPen);
      p.setBrush(glow);
      p.drawEllipse(c, 220, 220);
    }
    const QImage lock = AppIconImage(40);
    // Rows are 96 pixels apart, and odd rows are shifted by 48. For row y = 96, x starts at 48, so
    // the lock is drawn at (76, 124).
    for (int y = 0; y < 768; y += 96)
      for (int x = (y / 96) % 2 * 48; x < 1024; x += 96) {
        p.setOpacity(0.55);
        p.drawImage(x + 28, y + 28, lock);
      }
    return image;
  }();
  return picture;
}

PicturePanel::PicturePanel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setLineWidth(2);
  setMinimumSize(120, 120);
  setObjectName(QStringLiteral("picture"));
  // Only the X11 platform lets a program read the screen; elsewhere the panel drifts over the
  // program's own picture.
  reads_screen_ = QGuiApplication::platformName() == QLatin1String("xcb") &&
                  QGuiApplication::primaryScreen() != nullptr;
  // source_size_ is what the offset is kept within: the screen's size, or 1024 by 768 for the
  // program's own picture.
  source_size_ = reads_screen_ ? QGuiApplication::primaryScreen()->size() : OwnPicture().size();
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &PicturePanel::Step);
}

// Position 3 gives 512 ms and position 9 gives 1 ms. An out-of-range position, such as 12, is
// treated as 5, which gives 128 ms.
int PicturePanel::StepPeriod(int position) {
  return position >= 0 && position <= 10 ? kPeriods[position] : kPeriods[5];
}

void PicturePanel::SetSpeed(int position) {
  // Before the first step the position is only stored; the delayed first step applies it.
  speed_ = position >= 0 && position <= 10 ? position : 5;
  if (!started_) return;
  int period = StepPeriod(speed_);
  // Position 0 has period 0 and stops the timer, which freezes the picture.
  if (period == 0)
    timer_.stop();
  else
    timer_.start(period);
}

void PicturePanel::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  // Only the first show schedules the start; started_ turns true inside the delayed call.
  if (started_) return;
  QTimer::singleShot(kFirstStepMs, this, [this] {
    started_ = true;
    Step();
    SetSpeed(speed_);
  });
}

QRect PicturePanel::Inner() const {
  return rect().adjusted(kInset, kInset, -kInset, -kInset);
}

QImage PicturePanel::Capture(const QRect& area) const {
  if (reads_screen_) {
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage shot =
        screen ? screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage()
               : QImage();
    // A null grab falls back to the program's own picture for the same area.
    if (!shot.isNull()) return shot;
  }
  return OwnPicture().copy(area);
}

void PicturePanel::Step() {
  QRect inner = Inner();
  frame_ = Capture(QRect(offset_, inner.size()));
  update();
  // Turn back before the window onto the source would leave it.
  int max_x = std::max(0, source_size_.width() - inner.width());
  int max_y = std::max(0, source_size_.height() - inner.height());
  // A step that would leave 0 to max reverses. With a source 1024 wide, an inner width of 200 (max
  // 824), an offset of 820 and a step of 8: 828 > 824, so the step becomes -8 and the offset 812.
  if (offset_.x() + step_.x() < 0 || offset_.x() + step_.x() > max_x) step_.rx() = -step_.x();
  if (offset_.y() + step_.y() < 0 || offset_.y() + step_.y() > max_y) step_.ry() = -step_.y();
  // The clamp also holds when the inner area is larger than the source: max is 0, so the offset
  // stays 0.
  offset_ = QPoint(std::clamp(offset_.x() + step_.x(), 0, max_x),
                   std::clamp(offset_.y() + step_.y(), 0, max_y));
}

void PicturePanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  QRect inner = Inner();
  // Until the first step fills frame_, the inner area is painted with the palette's dark colour.
  if (frame_.isNull())
    p.fillRect(inner, palette().color(QPalette::Dark));
  else
    p.drawImage(inner.topLeft(), frame_);
}

}  // namespace crv
