#pragma once
// "Registro 5 de 42" under a grid, with a note while a filter is on. The total comes from the
// rows fetched when they are all there, else from the database (a count of the filtered rows),
// asked only once the event loop is idle again so that the first screen is not held back, and
// then kept up to date by the inserts and deletes. Owns its link; the data source is not owned.

#include <QLabel>
#include <memory>

class DataSource;

class RecordCounter : public QLabel {
  Q_OBJECT
 public:
  explicit RecordCounter(QWidget* parent = nullptr);
  ~RecordCounter() override;

  void SetDataSource(DataSource* source);
  // The text now, counting at once when the total is still unknown.
  QString CurrentText();

 private:
  class Link;
  void Follow(bool rowsChanged);
  void CountLater();
  QString Compose(bool countNow);

  std::unique_ptr<Link> link_;
  qint64 counted_ = -1;  // the database's total (inserts and deletes since then included)
  bool countPending_ = false;
};
