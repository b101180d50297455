#pragma once
// The grid's column titles: with the grid focused, the title of the current cell's column
// carries a bar along its bottom edge, in the palette's highlight colour. Owned by its grid
// (Qt child).

#include <QHeaderView>

class DBGridTitles : public QHeaderView {
  Q_OBJECT
 public:
  explicit DBGridTitles(QAbstractItemView* grid);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

 private:
  QAbstractItemView* grid_;
};
