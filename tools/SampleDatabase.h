#pragma once
// Fills a database that holds the schema of data/Schema.h with the sample rows and pictures,
// and makes a whole sample database file. Owns nothing it is given.

#include <QString>

class Database;
class Transaction;

// Each one inserts its rows through one prepared statement and commits them.
void InsertSampleEmployees(Database& database, Transaction& transaction);
// count employees numbered 1..count, committed in batches so memory stays flat.
void InsertGeneratedEmployees(Database& database, Transaction& transaction, int count);
void InsertSampleSpecies(Database& database, Transaction& transaction);
void InsertSampleAnimals(Database& database, Transaction& transaction);

// Creates the database file at path (which must not exist), its tables and rows. With
// generatedEmployees > 0 EMPLOYEE holds that many generated rows instead of the sample ones.
void MakeSampleDatabase(const QString& path, int generatedEmployees = 0);
