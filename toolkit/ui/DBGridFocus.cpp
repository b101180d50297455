// How the grid shows where the keyboard is, and the keys that take the focus out of it.
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include "toolkit/ui/DBGrid.h"
#include "toolkit/ui/DBGridTitles.h"

namespace {

constexpr int kFocusFrameWidth = 2;

// A colour that stands out against background: the palette's pair for it, else the darker or
// lighter of black and white.
QColor FrameColourOn(const QColor& background, const QPalette& palette) {
  if (background == palette.color(QPalette::Highlight))
    return palette.color(QPalette::HighlightedText);
  return background.lightnessF() > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

}  // namespace

DBGridTitles::DBGridTitles(QAbstractItemView* grid)
    : QHeaderView(Qt::Horizontal, grid), grid_(grid) {}

void DBGridTitles::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  QHeaderView::paintSection(painter, rect, logicalIndex);
  if (!grid_->hasFocus() || grid_->currentIndex().column() != logicalIndex) return;
  painter->save();
  const int bar = 3;
  painter->fillRect(QRect(rect.left(), rect.bottom() - bar + 1, rect.width(), bar),
                    palette().color(QPalette::Active, QPalette::Highlight));
  painter->restore();
}

bool DBGrid::LeavesByKey(QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers =
      event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (!(modifiers & Qt::ControlModifier) || (modifiers & Qt::AltModifier)) return false;
  switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Tab alone walks the cells; with Ctrl it goes on to the controls around the grid.
      event.accept();
      QWidget::focusNextPrevChild(event.key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
      return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // The page switch belongs to the tab widget the grid stands in.
      event.ignore();
      return true;
    default:
      return false;
  }
}

void DBGrid::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  const QModelIndex current = currentIndex();
  if (!hasFocus() || !current.isValid()) return;
  const QRect cell = visualRect(current);
  if (!cell.isValid() || !cell.intersects(event->rect())) return;
  const bool selected = selectionModel()->isSelected(current);
  const QColor background = selected ? palette().color(QPalette::Active, QPalette::Highlight)
                                     : palette().color(QPalette::Base);
  QPainter painter(viewport());
  QPen pen(FrameColourOn(background, palette()), kFocusFrameWidth);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const int inset = kFocusFrameWidth / 2;
  painter.drawRect(cell.adjusted(inset, inset, -inset - 1, -inset - 1));
}

void DBGrid::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  horizontalHeader()->viewport()->update();
}
