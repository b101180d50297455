#pragma once
// The main window's working area: the panel pnlWorkingArea, in which the active module's frame
// is shown, inside a scroll area. The panel follows the visible size but never shrinks below
// what its frame needs, so a frame larger than the visible part gets scroll bars, and the focus
// moving to a control out of view scrolls it into view. Owns the panel (a Qt child).

#include <QScrollArea>

class WorkingArea : public QScrollArea {
  Q_OBJECT
 public:
  explicit WorkingArea(QWidget* parent);
  ~WorkingArea() override;

  QWidget* Panel() const { return widget(); }

 private:
  void FocusChanged(QWidget* now);

  // Dropped first thing in the destructor: QWidget's own destructor moves the focus, and the
  // application would otherwise call back into this half-destroyed object.
  QMetaObject::Connection focusWatch_;
};
