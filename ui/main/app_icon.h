// The application icon, drawn in code from the same shapes as resources/icons/corvid98.svg (the
// Qt installed here has no SVG renderer).
#pragma once
#include <QIcon>
#include <QImage>

namespace crv {

// The icon at size x size pixels, on a transparent background.
QImage AppIconImage(int size);

// The icon at the sizes a desktop asks for (16 to 256 pixels).
QIcon AppIcon();

}  // namespace crv
