// The application icon: a gold padlock on a blue rounded square, on a 64-unit grid.
#include "app_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace crv {

QImage AppIconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // All shapes are drawn on a 64-unit grid that is scaled to size pixels; at size 16 the factor is
  // 0.25, so the square from 4 to 60 covers pixels 1 to 15.
  p.scale(size / 64.0, size / 64.0);

  QLinearGradient back(0, 4, 0, 60);
  back.setColorAt(0, QColor(0x3a, 0x5f, 0x9e));
  back.setColorAt(1, QColor(0x1f, 0x35, 0x60));
  p.setPen(Qt::NoPen);
  p.setBrush(back);
  p.drawRoundedRect(QRectF(4, 4, 56, 56), 12, 12);

  QPainterPath shackle;
  shackle.moveTo(22, 31);
  shackle.lineTo(22, 22);
  // Starting at 180 degrees and sweeping -180 draws the top half of the circle, from (22,22) over
  // the top to (42,22).
  shackle.arcTo(QRectF(22, 12, 20, 20), 180, -180);
  shackle.lineTo(42, 31);
  p.setPen(QPen(QColor(0xf4, 0xf4, 0xf4), 6, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(shackle);

  // The body is drawn after the shackle, covering its flat leg ends at y 31 with its top edge at y
  // 29.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xf2, 0xc1, 0x4e));
  p.drawRoundedRect(QRectF(15, 29, 34, 25), 4, 4);
  // The keyhole, a circle of radius 4 and a slot 3 units wide, is drawn in the background's dark
  // blue.
  p.setBrush(QColor(0x1f, 0x35, 0x60));
  p.drawEllipse(QPointF(32, 39), 4, 4);
  p.drawRect(QRectF(30.5, 40, 3, 8));
  return image;
}

QIcon AppIcon() {
  QIcon icon;
  // Qt picks the stored pixmap closest to each requested size.
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addPixmap(QPixmap::fromImage(AppIconImage(size)));
  return icon;
}

}  // namespace crv
