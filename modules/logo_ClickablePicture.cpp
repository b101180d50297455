/*
 * Turns a label's mouse events into signals; a click counts when the left button is released
 * inside the picture, so dragging off cancels it.
 */
#include "modules/logo_ClickablePicture.h"

#include <QMouseEvent>

void ClickablePicture::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
}

void ClickablePicture::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  emit entered();
}

void ClickablePicture::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  emit left();
}
