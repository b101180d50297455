#pragma once
// The find bar under a data-aware grid: "Buscar:" and the text, which moves the grid's dataset
// to the first row whose searched column starts with it as it is typed (ignoring case and
// accents); F3 and Shift+F3 (or Enter) go to the next and previous match; "Filtrar" keeps only
// the matching rows, "Quitar filtro" shows them all again; Escape closes the bar and gives the
// focus back to the grid. Owns its child widgets; the grid is only referred to.

#include <QPointer>
#include <QWidget>

#include "toolkit/db/Dataset.h"

class DBGrid;
class Field;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class GridFindBar : public QWidget {
  Q_OBJECT
 public:
  explicit GridFindBar(DBGrid* grid, QWidget* parent = nullptr);

  // Shows the bar with the focus in the text; typed (when not empty) replaces the text and is
  // looked for at once.
  void Open(const QString& typed);
  void Close();
  void FindNext(bool forward);
  void Filter();
  void ClearFilter();
  // Follows the dataset (whether a filter is on, which column is searched).
  void UpdateState();

  QLineEdit* TextEdit() const { return text_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FindFirst();
  // Goes on with the search between events, a slice of rows at a time, until it is over.
  void FindStep();
  void StopFinding();
  void ShowFound(bool found);
  Field* SearchField() const;

  QPointer<DBGrid> grid_;
  QLabel* caption_;
  QLineEdit* text_;
  QLabel* notFound_;
  QPushButton* filter_;
  QPushButton* clearFilter_;
  // The search under way as the user types, on the dataset it was started on.
  QPointer<Dataset> finding_;
  Dataset::FindProgress find_;
  QTimer* findSteps_;
};
