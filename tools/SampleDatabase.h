#pragma once
// Fills a database that holds the schema of data/Schema.h with the sample rows and pictures,
// and makes a whole sample database file. Owns nothing it is given.

#include <QString>
#include <QStringList>

class Database;
class Transaction;

// Each one inserts its rows through one prepared statement and commits them.
void InsertSampleEmployees(Database& database, Transaction& transaction);
// count employees numbered 1..count, committed in batches so memory stays flat.
void InsertGeneratedEmployees(Database& database, Transaction& transaction, int count,
                              bool sharedNamePrefix = false);
void InsertSampleSpecies(Database& database, Transaction& transaction);
void InsertSampleAnimals(Database& database, Transaction& transaction);

struct SampleDatabaseOptions {
  // > 0: EMPLOYEE holds that many generated rows instead of the sample ones.
  int generatedEmployees = 0;
  // EMPLOYEE keeps only its primary key's index and BYNAME.
  bool namedIndexesOnly = false;
  // The generated last names all begin with the same eight letters.
  bool sharedNamePrefix = false;
};

// The indexes a database made with namedIndexesOnly leaves out.
QStringList ExtraEmployeeIndexes();

// Creates the database file at path (which must not exist), its tables and rows.
void MakeSampleDatabase(const QString& path, const SampleDatabaseOptions& options = {});
