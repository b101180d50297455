#include "app/WorkingArea.h"

#include <QApplication>

WorkingArea::WorkingArea(QWidget* parent) : QScrollArea(parent) {
  setFocusPolicy(Qt::NoFocus);  // Tab goes to the module's controls, not to the area around them
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("pnlWorkingArea"));
  panel->setAutoFillBackground(true);
  setWidget(panel);
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                        [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

WorkingArea::~WorkingArea() {
  disconnect(focusWatch_);
}

void WorkingArea::FocusChanged(QWidget* now) {
  if (!now || !Panel()->isAncestorOf(now)) return;
  // The whole control when it fits, else its top left corner (ensureWidgetVisible would settle
  // for a text control's cursor line).
  const QRect control(now->mapTo(Panel(), QPoint(0, 0)), now->size());
  ensureVisible(control.right(), control.bottom(), 8, 8);
  ensureVisible(control.left(), control.top(), 8, 8);
}
