/*
 * Builds a sample database from an empty file: MakeSampleDatabase creates and opens it, has the
 * schema made, then runs the insert functions on one shared transaction. Each insert function
 * first calls Start, binds its rows one after another into a single statement and finishes with
 * CommitRetaining. The rows come from the SampleRows functions, and the pictures are drawn during
 * the insert, chosen by the row's place in its list.
 */
#include "tools/SampleDatabase.h"

#include "data/Schema.h"
#include "toolkit/db/Database.h"
#include "toolkit/db/Statement.h"
#include "toolkit/db/Transaction.h"
#include "tools/SamplePictures.h"
#include "tools/SampleRows.h"

namespace {

// Generated rows between two commits: 12000 rows are committed after 5000, after 10000 and once
// more at the end for the last 2000.
constexpr int kRowsPerCommit = 5000;

const QString kInsertEmployee = QStringLiteral(
    "insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME, PHONEEXT, HIREDATE, SALARY) "
    "values (?, ?, ?, ?, ?, ?)");

// Parameters are bound by position from 0, so this order has to follow the column list in
// kInsertEmployee.
void BindEmployee(Statement& insert, const SampleEmployee& employee) {
  insert.SetParam(0, employee.empNo);
  insert.SetParam(1, employee.lastName);
  insert.SetParam(2, employee.firstName);
  insert.SetParam(3, employee.phoneExt);
  insert.SetParam(4, employee.hireDate);
  insert.SetParam(5, employee.salary);
}

void Start(Database& database, Transaction& transaction) {
  // A database already set on the transaction is kept; only an unset one is filled in.
  if (transaction.DefaultDatabase() == nullptr) transaction.SetDefaultDatabase(&database);
  transaction.EnsureStarted();
}

}  // namespace

void InsertSampleEmployees(Database& database, Transaction& transaction) {
  Start(database, transaction);
  Statement insert(database, transaction, kInsertEmployee);
  for (const SampleEmployee& employee : SampleEmployees()) {
    BindEmployee(insert, employee);
    insert.Execute();
  }
  transaction.CommitRetaining();
}

void InsertGeneratedEmployees(Database& database, Transaction& transaction, int count,
                              bool sharedNamePrefix) {
  Start(database, transaction);
  Statement insert(database, transaction, kInsertEmployee);
  for (int i = 0; i < count; ++i) {
    BindEmployee(insert, GeneratedEmployee(i, sharedNamePrefix));
    insert.Execute();
    // i + 1 is the number of rows inserted so far, so the first commit comes after row 5000 and
    // not at i = 0.
    if ((i + 1) % kRowsPerCommit == 0) transaction.CommitRetaining();
  }
  transaction.CommitRetaining();
}

void InsertSampleSpecies(Database& database, Transaction& transaction) {
  Start(database, transaction);
  Statement insert(database, transaction,
                   QStringLiteral("insert into BIOLIFE (SPECIES_NO, CATEGORY, COMMON_NAME, "
                                  "SPECIES_NAME, LENGTH__CM_, LENGTH_IN, NOTES, GRAPHIC) "
                                  "values (?, ?, ?, ?, ?, ?, ?, ?)"));
  const QList<SampleSpecies> species = SampleSpeciesList();
  for (int i = 0; i < species.size(); ++i) {
    const SampleSpecies& row = species[i];
    insert.SetParam(0, row.speciesNo);
    insert.SetParam(1, row.category);
    insert.SetParam(2, row.commonName);
    insert.SetParam(3, row.speciesName);
    insert.SetParam(4, row.lengthCm);
    insert.SetParam(5, CentimetresToInches(row.lengthCm));
    // A text blob in a UTF8 database: its bytes are the UTF-8 text.
    insert.SetParam(6, row.notes.toUtf8());
    // The picture follows the row's place in the list, not its species number: moving a row gives
    // it another fish.
    insert.SetParam(7, DrawFishPicture(i));
    insert.Execute();
  }
  transaction.CommitRetaining();
}

void InsertSampleAnimals(Database& database, Transaction& transaction) {
  Start(database, transaction);
  Statement insert(database, transaction,
                   QStringLiteral("insert into ANIMALS (NAME, SIZ_, WEIGHT, AREA, BMP) "
                                  "values (?, ?, ?, ?, ?)"));
  const QList<SampleAnimal> animals = SampleAnimals();
  for (int i = 0; i < animals.size(); ++i) {
    const SampleAnimal& row = animals[i];
    insert.SetParam(0, row.name);
    insert.SetParam(1, row.size);
    insert.SetParam(2, row.weight);
    insert.SetParam(3, row.area);
    insert.SetParam(4, DrawAnimalPicture(i, row.figure));
    insert.Execute();
  }
  transaction.CommitRetaining();
}

QStringList ExtraEmployeeIndexes() {
  return {QStringLiteral("BYNAME_EMPNO"), QStringLiteral("BYNAME_EMPNO_DESC"),
          QStringLiteral("EMPLOYEE0_DESC")};
}

void MakeSampleDatabase(const QString& path, const SampleDatabaseOptions& options) {
  Database::CreateDatabaseFile(path);
  Database database;
  database.SetDatabaseName(path);
  database.SetLoginPrompt(false);
  database.Open();
  {
    Transaction transaction;
    transaction.SetDefaultDatabase(&database);
    CreateSchema(database, transaction);
    if (options.namedIndexesOnly) {
      transaction.EnsureStarted();
      // The indexes go before the rows are inserted, and the names must match indexes that
      // CreateSchema has made.
      for (const QString& index : ExtraEmployeeIndexes())
        Statement::ExecuteImmediate(database, transaction, QStringLiteral("drop index ") + index);
      transaction.Commit();
    }
    // Zero or less gives the fixed sample rows, and sharedNamePrefix then has no effect.
    if (options.generatedEmployees > 0) {
      InsertGeneratedEmployees(database, transaction, options.generatedEmployees,
                               options.sharedNamePrefix);
    } else {
      InsertSampleEmployees(database, transaction);
    }
    InsertSampleSpecies(database, transaction);
    InsertSampleAnimals(database, transaction);
    // The inserts commit but keep the transaction going, so it is ended here; the block then
    // destroys it before the database is closed.
    transaction.Commit();
  }
  database.Close();
}
