/*
 * Draws two fixed-size images in memory, one pixel by pixel from a seeded generator, the other
 * with QPainter from back to front.
 */
#include "modules/logo_Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

QImage MakeLogoTexture() {
  QImage image(128, 128, QImage::Format_RGB32);
  // A fixed pseudo-random grain, so every run draws the same picture.
  quint32 seed = 0x2007u;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The top four bits give 0 to 15, so the grain runs from -8 to 7.
      const int grain = int(seed >> 28) - 8;
      const int wave = ((x / 16 + y / 16) % 2) * 6;
      // With a wave of 0 or 6, grey stays between 168 and 189, so neither limit is reached with
      // these numbers.
      const int grey = qBound(0, 176 + grain + wave, 255);
      image.setPixel(x, y, qRgb(grey, grey, grey + 2 > 255 ? 255 : grey + 2));
    }
  }
  return image;
}

QImage MakeLogoBanner() {
  QImage image(775, 412, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  QLinearGradient sky(0, 0, 0, 260);
  sky.setColorAt(0, QColor(36, 84, 160));
  sky.setColorAt(1, QColor(250, 196, 120));
  painter.fillRect(image.rect(), sky);

  QRadialGradient sun(560, 210, 90);
  sun.setColorAt(0, QColor(255, 245, 200));
  // Alpha 0 at the rim lets the sun fade into the sky without an edge.
  sun.setColorAt(1, QColor(255, 200, 120, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(sun);
  painter.drawEllipse(QPointF(560, 210), 90, 90);

  QPainterPath hills;
  hills.moveTo(0, 300);
  hills.cubicTo(160, 220, 300, 330, 460, 260);
  hills.cubicTo(600, 200, 700, 280, 775, 240);
  hills.lineTo(775, 412);
  hills.lineTo(0, 412);
  hills.closeSubpath();
  painter.setBrush(QColor(58, 96, 52));
  painter.drawPath(hills);

  // A translucent strip keeps the white text readable; 330 + 82 reaches the bottom edge at 412.
  painter.setBrush(QColor(0, 0, 0, 90));
  painter.drawRect(0, 330, 775, 82);
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(44);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 330, 775, 82), Qt::AlignCenter, QStringLiteral("www.quennar.es"));
  return image;
}
