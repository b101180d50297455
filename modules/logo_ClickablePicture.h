#pragma once
// A picture label that reports clicks and the pointer entering and leaving it. Owns nothing
// beyond its pixmap.

#include <QLabel>

class ClickablePicture : public QLabel {
  Q_OBJECT
 public:
  explicit ClickablePicture(QWidget* parent = nullptr) : QLabel(parent) {}

 signals:
  void clicked();
  void entered();
  void left();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
};
