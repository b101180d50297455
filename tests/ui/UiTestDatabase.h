#pragma once
// The shared test database with the small table the data-aware control tests work on. Owns
// the database fixture and the dataset it hands out.

#include <QByteArray>
#include <memory>

#include "tests/support/db/TestDatabase.h"
#include "toolkit/db/TableDataset.h"

class UiTestDatabase {
 public:
  UiTestDatabase();
  ~UiTestDatabase();

  // ITEMS: ID integer key, NAME varchar(10), AMOUNT integer, NOTES text blob, PIC binary blob;
  // rows 1..n with NAME "N<i>" and AMOUNT i * 10.
  void CreateItems(int rows);
  void Exec(const QString& sql) { fixture_.exec(sql); }
  // Stores bytes (null for a null QByteArray) in PIC of the row with that ID, committed.
  void SetPicture(int id, const QByteArray& bytes);
  // A table dataset over ITEMS on the fixture's transaction, PIC hidden from grids; not open.
  TableDataset& Items();

  TestDatabase& fixture() { return fixture_; }

 private:
  TestDatabase fixture_;
  std::unique_ptr<TableDataset> items_;
};
