/*
 * Draws a fish or an animal on a gradient background and returns it as PNG bytes. Both public
 * functions take the same path: Canvas makes the image, a painter lays shapes over it from back to
 * front, and ToPng encodes the result in memory. Nothing is random: colours and proportions come
 * from remainders of the row index, so the same index gives the same picture. The index must not
 * be negative, or the remainders would be too. Pens and brushes stay set from one shape to the
 * next, so reordering the steps can change colours as well as overlaps.
 */
#include "tools/SamplePictures.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// The figures use fixed coordinates and limits that suit this size; another size would not scale
// them.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Hues spread around the colour wheel so neighbouring rows never look alike.
QColor RowColour(int index, int saturation = 190, int value = 220) {
  // Rows 0, 1 and 2 get hues 0, 67 and 134, and row 6 wraps to 402 - 360 = 42. As 67 and 360 share
  // no factor, a hue comes back only after 360 rows.
  return QColor::fromHsv((index * 67) % 360, saturation, value);
}

QByteArray ToPng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The format is named because a buffer has no file suffix to tell it from.
  image.save(&buffer, "PNG");
  return bytes;
}

QImage Canvas(const QColor& top, const QColor& bottom) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient background(0, 0, 0, kHeight);
  background.setColorAt(0, top);
  background.setColorAt(1, bottom);
  // A new QImage has uninitialised pixels, so the fill has to cover the whole rectangle.
  painter.fillRect(image.rect(), background);
  return image;
}

// Leaves the painter without a pen and with a black brush; what is drawn next must set its own.
void DrawEye(QPainter& painter, QPointF centre, qreal radius) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawEllipse(centre, radius, radius);
  painter.setBrush(Qt::black);
  painter.drawEllipse(centre, radius / 2, radius / 2);
}

}  // namespace

QByteArray DrawFishPicture(int index) {
  QImage image = Canvas(QColor(120, 190, 230), QColor(20, 70, 130));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  const QColor body = RowColour(index);
  const QColor fin = body.darker(140);
  // Body height and length change per row: slender, round or deep fish.
  const qreal bodyHeight = 30 + (index * 13) % 40;
  const qreal bodyLength = 90 + (index * 7) % 25;
  const qreal cx = 70, cy = kHeight / 2.0;
  // The length runs from 90 to 114, so the body stays between x = 13 and x = 127 and the tail, 30
  // further right, ends at 157 at most, inside the 160 of the canvas.
  const qreal left = cx - bodyLength / 2, right = cx + bodyLength / 2;

  // Bubbles.
  painter.setPen(QPen(QColor(255, 255, 255, 140), 1.5));
  painter.setBrush(Qt::NoBrush);
  for (int i = 0; i < 3; ++i) {
    // Each bubble is higher, further right and larger than the one before: radii 3, 4 and 5.
    painter.drawEllipse(QPointF(20 + i * 9 + index % 5, 25 - i * 7), 3 + i, 3 + i);
  }

  painter.setPen(Qt::NoPen);
  // Tail: a forked or a straight one.
  QPainterPath tail;
  // The tail starts 6 inside the body, which is painted later and hides the join.
  tail.moveTo(right - 6, cy);
  tail.lineTo(right + 30, cy - bodyHeight / 2);
  // An even index adds this notch point and forks the tail; an odd one leaves its edge straight.
  if (index % 2 == 0) tail.lineTo(right + 20, cy);
  tail.lineTo(right + 30, cy + bodyHeight / 2);
  tail.closeSubpath();
  painter.setBrush(fin);
  painter.drawPath(tail);

  // Dorsal and belly fins.
  QPainterPath dorsal;
  dorsal.moveTo(cx - 20, cy - bodyHeight / 2 + 3);
  dorsal.quadTo(cx, cy - bodyHeight / 2 - 18, cx + 25, cy - bodyHeight / 2 + 4);
  dorsal.closeSubpath();
  painter.drawPath(dorsal);
  QPainterPath belly;
  belly.moveTo(cx - 5, cy + bodyHeight / 2 - 3);
  belly.quadTo(cx + 8, cy + bodyHeight / 2 + 12, cx + 20, cy + bodyHeight / 2 - 3);
  belly.closeSubpath();
  painter.drawPath(belly);

  // Body with a lighter belly.
  QLinearGradient shade(0, cy - bodyHeight / 2, 0, cy + bodyHeight / 2);
  shade.setColorAt(0, body.darker(115));
  shade.setColorAt(1, body.lighter(150));
  painter.setBrush(shade);
  painter.drawEllipse(QRectF(left, cy - bodyHeight / 2, bodyLength, bodyHeight));

  // Stripes or spots, clipped to the body.
  QPainterPath bodyShape;
  bodyShape.addEllipse(QRectF(left, cy - bodyHeight / 2, bodyLength, bodyHeight));
  painter.save();
  // The stripes below are drawn twice as tall as the body, and the clip cuts them to its outline.
  // The save before it lets restore lift the clip and bring back the pen and brush.
  painter.setClipPath(bodyShape);
  // Three rows ahead is 3 * 67 = 201 degrees further round the wheel, so the marks stand apart
  // from the body colour.
  const QColor mark = RowColour(index + 3, 120, 90);
  const int marks = 1 + index % 4;
  // Each third row is spotted, with twice as many spots as the stripes its count would give: index
  // 3 has marks = 4 and so 8 spots, while index 7 has 4 stripes.
  if (index % 3 == 0) {
    painter.setBrush(mark);
    for (int i = 0; i < marks * 2; ++i) {
      // The spots alternate between 6 above and 4 below the middle line.
      painter.drawEllipse(QPointF(left + 20 + i * 11, cy - 6 + (i % 2) * 10), 3, 3);
    }
  } else {
    painter.setPen(QPen(mark, 5));
    for (int i = 0; i < marks; ++i) {
      const qreal x = cx - 10 + i * 16;
      painter.drawLine(QPointF(x, cy - bodyHeight), QPointF(x - 6, cy + bodyHeight));
    }
  }
  painter.restore();

  DrawEye(painter, QPointF(left + 14, cy - bodyHeight / 8), 4.5);
  // Mouth.
  painter.setPen(QPen(body.darker(200), 1.5));
  painter.drawLine(QPointF(left + 2, cy + 3), QPointF(left + 9, cy + 4));
  // Ended by hand, as the painter would otherwise still be active on the image while it is
  // encoded.
  painter.end();
  return ToPng(image);
}

namespace {

void DrawQuadruped(QPainter& painter, int index, const QColor& fur, bool horned) {
  const qreal bodyLength = 70 + (index * 9) % 30;
  const qreal bodyHeight = 28 + (index * 5) % 16;
  const qreal legLength = 18 + (index * 3) % 14;
  // Room above the head for the horns.
  const qreal top = std::max(92 - legLength - bodyHeight, 34.0);
  // Index 0 gives top = 92 - 18 - 28 = 46. Index 6 would give 92 - 22 - 42 = 28 and is held at 34,
  // which puts the head's centre at 32 and the horn tips at 32 - 30 = 2, still on the canvas; its
  // feet go down to 98 instead of 92.
  const qreal left = 30;
  painter.setPen(QPen(fur.darker(160), 1.5));
  painter.setBrush(fur.darker(120));
  // Legs.
  for (qreal x : {left + 8, left + 20, left + bodyLength - 24, left + bodyLength - 12}) {
    // Each leg begins 6 inside the body, which is painted over it.
    painter.drawRect(QRectF(x, top + bodyHeight - 6, 7, legLength + 6));
  }
  // Tail.
  painter.drawLine(QPointF(left + 2, top + 8), QPointF(left - 14, top + 20 + index % 10));
  painter.setBrush(fur);
  painter.drawRoundedRect(QRectF(left, top, bodyLength, bodyHeight), 14, 14);
  // Head and ears.
  const QPointF head(left + bodyLength + 8, top - 2);
  painter.drawEllipse(head, 16, 14);
  painter.drawEllipse(head + QPointF(-9, -13), 5, 7);
  painter.drawEllipse(head + QPointF(5, -14), 5, 7);
  if (horned) {
    painter.setPen(QPen(QColor(110, 80, 40), 2.5));
    painter.drawLine(head + QPointF(-4, -13), head + QPointF(-12, -30));
    painter.drawLine(head + QPointF(-9, -24), head + QPointF(-18, -26));
    painter.drawLine(head + QPointF(4, -13), head + QPointF(10, -30));
  }
  DrawEye(painter, head + QPointF(6, -3), 3.5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.drawEllipse(head + QPointF(15, 3), 3, 2.5);
}

void DrawBird(QPainter& painter, int index, const QColor& feathers) {
  // Legs.
  painter.setPen(QPen(QColor(230, 120, 40), 2.5));
  // The legs come first so that the body covers their upper ends.
  painter.drawLine(QPointF(72, 80), QPointF(70, 104));
  painter.drawLine(QPointF(86, 80), QPointF(88, 104));
  painter.setPen(QPen(feathers.darker(170), 1.5));
  painter.setBrush(feathers);
  painter.drawEllipse(QRectF(45, 45, 70, 42));
  // Wing.
  QPainterPath wing;
  wing.moveTo(60, 55);
  // Only the wing's height, the beak's length and the colour vary between birds: index 3 puts this
  // control point at 32 and the beak's tip at 19, index 4 at 31 and 20.
  wing.quadTo(90, 35 - index % 10, 118, 70);
  wing.quadTo(88, 74, 60, 55);
  painter.setBrush(feathers.darker(150));
  painter.drawPath(wing);
  // Head, neck and beak.
  painter.setBrush(feathers);
  painter.drawEllipse(QPointF(50, 38), 13, 12);
  painter.setBrush(QColor(240, 170, 30));
  QPainterPath beak;
  beak.moveTo(38, 34);
  beak.lineTo(16 + index % 6, 40);
  beak.lineTo(38, 43);
  beak.closeSubpath();
  painter.drawPath(beak);
  DrawEye(painter, QPointF(48, 35), 3);
}

void DrawTurtle(QPainter& painter, int index, const QColor& shell) {
  painter.setPen(QPen(shell.darker(170), 1.5));
  painter.setBrush(QColor(120, 160, 90));
  for (const QPointF& foot :
       {QPointF(50, 88), QPointF(110, 88), QPointF(55, 60), QPointF(105, 60)}) {
    painter.drawEllipse(foot, 9, 7);
  }
  painter.drawEllipse(QPointF(128, 72), 13, 10);
  painter.setBrush(shell);
  // Qt counts angles in sixteenths of a degree, so this is a half turn from the right-hand side:
  // the upper half of the ellipse, with its flat edge at y = 45 + 35 = 80.
  painter.drawChord(QRectF(35, 45, 90, 70), 0, 180 * 16);
  painter.setPen(QPen(shell.darker(150), 2));
  // Three lines for an even index and four for an odd one, spreading slightly towards the base,
  // where they are 20 apart instead of 18.
  for (int i = 0; i < 3 + index % 2; ++i) {
    painter.drawLine(QPointF(55 + i * 18, 52), QPointF(52 + i * 20, 80));
  }
  DrawEye(painter, QPointF(132, 69), 2.5);
}

}  // namespace

QByteArray DrawAnimalPicture(int index, AnimalFigure figure) {
  QImage image = Canvas(QColor(170, 215, 245), QColor(250, 245, 220));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Ground.
  painter.setPen(Qt::NoPen);
  // The hue stays between 80 and 119, so the ground is always some shade of green.
  painter.setBrush(QColor::fromHsv(80 + (index * 11) % 40, 140, 150));
  painter.drawRect(QRectF(0, 96, kWidth, kHeight - 96));
  // Sun.
  painter.setBrush(QColor(255, 220, 80));
  // The sun moves between x = 91 and x = 140 and is painted before the animal, which may cover it.
  painter.drawEllipse(QPointF(140 - (index * 9) % 50, 18), 10, 10);

  const QColor colour = RowColour(index, 120, 170);
  switch (figure) {
    case AnimalFigure::Bird:
      DrawBird(painter, index, colour);
      break;
    case AnimalFigure::Turtle:
      DrawTurtle(painter, index, colour);
      break;
    case AnimalFigure::Quadruped:
    // Both kinds share one drawing; only the flag for the horns differs.
    case AnimalFigure::HornedQuadruped:
      DrawQuadruped(painter, index, colour, figure == AnimalFigure::HornedQuadruped);
      break;
  }
  painter.end();
  return ToPng(image);
}
