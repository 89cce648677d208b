/*
 * Paints the window's icon in code, so no image file is loaded. One routine draws the picture at a
 * given pixel size, and the public function runs it once per size and gathers both pixmaps in one
 * QIcon.
 */
#include "app/window_icon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace gal {

namespace {

QImage drawIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Coordinates are on a 32-unit grid: at size 16, u is 0.5 and the 30-unit frame becomes 15
    // pixels wide.
    const double u = size / 32.0;
    // Only the sixteen colours of the classic palette.
    p.fillRect(QRectF(1 * u, 3 * u, 30 * u, 26 * u), QColor(128, 128, 128));
    p.fillRect(QRectF(3 * u, 5 * u, 26 * u, 22 * u), QColor(0, 255, 255));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 0));
    p.drawEllipse(QRectF(20 * u, 7 * u, 6 * u, 6 * u));
    p.setBrush(QColor(0, 128, 0));
    p.drawEllipse(QRectF(-4 * u, 17 * u, 24 * u, 20 * u));
    p.setBrush(QColor(0, 255, 0));
    p.drawEllipse(QRectF(12 * u, 19 * u, 26 * u, 18 * u));
    // Both green ellipses reach below 27, so this strip of the frame is painted again over them.
    p.fillRect(QRectF(3 * u, 27 * u, 26 * u, 2 * u), QColor(128, 128, 128));
    p.fillRect(QRectF(1 * u, 29 * u, 30 * u, 1 * u), QColor(0, 0, 0));
    return image;
}

}  // namespace

QIcon makeWindowIcon()
{
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(drawIcon(32)));
    icon.addPixmap(QPixmap::fromImage(drawIcon(16)));
    return icon;
}

}  // namespace gal
