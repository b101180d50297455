#include "app/WorkingArea.h"

#include <QApplication>

WorkingArea::WorkingArea(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("pnlWorkingArea"));
  panel->setAutoFillBackground(true);
  setWidget(panel);
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

void WorkingArea::FocusChanged(QWidget* now) {
  if (now && Panel()->isAncestorOf(now)) ensureWidgetVisible(now, 8, 8);
}
