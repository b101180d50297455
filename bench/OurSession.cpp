/*
 * Links a database and a transaction to each other, opens and starts them, and lends both by
 * pointer to the tables it makes, which must not outlive the session.
 */
#include "bench/OurSession.h"

OurSession::OurSession(const QString& path) {
  database.SetDatabaseName(path);
  database.SetLoginPrompt(false);
  database.SetDefaultTransaction(&transaction);
  transaction.SetDefaultDatabase(&database);
  // With nowait a lock conflict fails at once instead of stalling a measurement.
  transaction.SetParams({"read_committed", "rec_version", "nowait"});
  database.Open();
  transaction.StartTransaction();
}

OurSession::~OurSession() {
  if (transaction.InTransaction()) transaction.Commit();
}

std::unique_ptr<TableDataset> OurSession::NewEmployees() {
  auto table = std::make_unique<TableDataset>();
  table->SetDatabase(&database);
  table->SetTransaction(&transaction);
  table->SetTableName("EMPLOYEE");
  return table;
}
