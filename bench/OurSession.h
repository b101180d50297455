#pragma once
// A connection of our data layer to the benchmark database, read committed like the program's,
// with its transaction started. Owns the database and the transaction; commits at the end.

#include <QString>
#include <memory>

#include "toolkit/db/Database.h"
#include "toolkit/db/TableDataset.h"
#include "toolkit/db/Transaction.h"

struct OurSession {
  explicit OurSession(const QString& path);
  ~OurSession();
  OurSession(const OurSession&) = delete;
  OurSession& operator=(const OurSession&) = delete;

  // A table dataset over EMPLOYEE on this connection, as a module creates one; not open.
  std::unique_ptr<TableDataset> NewEmployees();

  Database database;
  Transaction transaction;
};
