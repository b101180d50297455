// Transactions: commit retaining, conflicts between two of them, refused writes.

#include <QtTest>

#include "tests/db/DbTestSupport.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Statement.h"
#include "toolkit/db/TableDataset.h"

// Checks how transactions and the datasets that use them behave through commits, rollbacks and
// writes that the engine refuses. The tests build their own TestDatabase, provoke one such event,
// and compare what the dataset or transaction reports with what a query finds in the table. A
// refused write must arrive as a DatabaseError and leave the dataset's rows and typed values as
// they were. Slots ending in _data supply rows to the test of the same stem, which Qt Test runs
// once for each row.
class TransactionsTest : public QObject {
  Q_OBJECT

 private slots:
  void commitRetainingKeepsDatasetOnItsRow();
  void secondWriterMeetsLockConflictAtOnce();
  void refusedPostKeepsTypedValues_data();
  void refusedPostKeepsTypedValues();
  void refusedDeleteKeepsRow();
  void parameters();
  void typedOptions_data();
  void typedOptions();
  void destructorRollsBack();
};

namespace {

// With nowait a lock conflict fails immediately. A waiting transaction would hang
// secondWriterMeetsLockConflictAtOnce, because the same thread holds the first lock and could
// never release it.
const QStringList kParams{"read_committed", "rec_version", "nowait"};

// The transaction is a separate argument so that two datasets can share a database and still write
// under different transactions. The dataset is given addresses, so callers declare it after the
// database and transaction and it is destroyed before them.
void Use(TableDataset& ds, TestDatabase& db, Transaction& t, const QString& table) {
  ds.SetDatabase(&db.database());
  ds.SetTransaction(&t);
  ds.SetTableName(table);
}

}  // namespace

void TransactionsTest::commitRetainingKeepsDatasetOnItsRow() {
  TestDatabase db;
  CreateItems(db, 10);
  TableDataset ds;
  Use(ds, db, db.transaction(), "ITEMS");
  // Commits inside the Post call itself, so the checks after Post see a dataset that has already
  // been through a retaining commit.
  ds.AfterPost = [](Dataset& d) { d.GetTransaction()->CommitRetaining(); };
  ds.Open();
  // Rows count from zero while IDs start at 1: row 4 holds ID 5, and the later Next must reach ID
  // 6.
  ds.MoveTo(4);
  ds.Edit();
  ds.FieldByName("NAME").SetValue("Visible");
  ds.Post();
  QCOMPARE(db.scalar("select NAME from ITEMS where ID = 5"), QVariant("Visible"));
  QVERIFY(ds.Active());
  QVERIFY(db.transaction().InTransaction());
  QCOMPARE(ds.RecNo(), 4);
  ds.Next();  // the cursor is still open
  QCOMPARE(ds.FieldByName("ID").Value(), QVariant(6));
  // A hard commit ends the cursor: its datasets close.
  db.transaction().Commit();
  QVERIFY(!ds.Active());
}

void TransactionsTest::secondWriterMeetsLockConflictAtOnce() {
  TestDatabase db;
  CreateItems(db, 1);
  Transaction second;
  second.SetDefaultDatabase(&db.database());
  second.SetParams(kParams);
  TableDataset first, other;
  Use(first, db, db.transaction(), "ITEMS");
  Use(other, db, second, "ITEMS");
  first.Open();
  other.Open();
  first.Edit();
  first.FieldByName("NAME").SetValue("Primero");
  // The update stays pending in the first transaction, which keeps the row locked against the
  // second one.
  first.Post();  // not committed yet
  other.Edit();
  other.FieldByName("NAME").SetValue("Segundo");
  try {
    other.Post();
    QFAIL("posted");
  } catch (const DatabaseError& e) {
    QCOMPARE(e.message(), QString("Otro usuario está modificando este registro"));
    QVERIFY2(e.details().contains("update conflicts with concurrent update"),
             qPrintable(e.details()));
  }
  // The refusal must not discard the edit: the second dataset is still in Edit with its own text,
  // so the user could retry or cancel.
  QCOMPARE(other.State(), DatasetState::Edit);
  QCOMPARE(other.FieldByName("NAME").Value(), QVariant("Segundo"));
  QCOMPARE(first.FieldByName("NAME").Value(), QVariant("Primero"));
  db.transaction().CommitRetaining();
  QCOMPARE(db.scalar("select NAME from ITEMS"), QVariant("Primero"));
}

void TransactionsTest::refusedPostKeepsTypedValues_data() {
  QTest::addColumn<QString>("extra");  // one more statement after the table
  QTest::addColumn<int>("id");
  QTest::addColumn<QString>("sentence");
  QTest::newRow("duplicate key") << "alter table T add constraint T_PK primary key (ID)" << 1
                                 << "Ya existe un registro con esa clave";
  QTest::newRow("unique index") << "create unique index T_ID on T (ID)" << 1
                                << "Ya existe un registro con esa clave";
  // The typed text fits NAME, so the trigger copies it into SHORT, which takes 2 characters. The
  // seed value 'a' passes; 'tecleado', with 8, is refused by the engine.
  QTest::newRow("value too long")
      << "create trigger T_BI for T before insert as begin new.SHORT = new.NAME; end" << 2
      << "Un valor es demasiado largo para su columna";
  // The trigger blanks the key only for ID 3, so the seed row with ID 1 goes in and the typed row
  // breaks the not null rule inside the engine.
  QTest::newRow("required value")
      << "create trigger T_BI for T before insert as begin if (new.ID = 3) then new.ID = null; end"
      << 3 << "Falta un valor obligatorio";
}

void TransactionsTest::refusedPostKeepsTypedValues() {
  QFETCH(QString, extra);
  QFETCH(int, id);
  QFETCH(QString, sentence);
  TestDatabase db;
  db.exec("create table T (ID integer not null, NAME varchar(20), SHORT varchar(2))");
  // Runs before the seed row is inserted, so the constraint, index or trigger applies to that row
  // too and must let it through.
  db.exec(extra);
  db.exec("insert into T (ID, NAME) values (1, 'a')");
  TableDataset ds;
  Use(ds, db, db.transaction(), "T");
  int posts = 0;
  ds.AfterPost = [&](Dataset&) { ++posts; };
  ds.Open();
  ds.Insert();
  ds.FieldByName("ID").SetValue(id);
  ds.FieldByName("NAME").SetValue("tecleado");
  try {
    ds.Post();
    QFAIL("posted");
  } catch (const DatabaseError& e) {
    QCOMPARE(e.message(), sentence);
    QVERIFY(!e.details().isEmpty());  // the engine's own text
  }
  QCOMPARE(posts, 0);
  QCOMPARE(ds.State(), DatasetState::Insert);
  QVERIFY(ds.Modified());
  QCOMPARE(ds.FieldByName("NAME").Value(), QVariant("tecleado"));
  // The seed row plus the unsaved one, which stays in the dataset until Cancel removes it and
  // returns to the seed row.
  QCOMPARE(ds.RowCount(), 2);
  ds.Cancel();
  QCOMPARE(ds.RowCount(), 1);
  QCOMPARE(ds.FieldByName("NAME").Value(), QVariant("a"));
  QCOMPARE(db.scalar("select count(*) from T"), QVariant(1));
}

void TransactionsTest::refusedDeleteKeepsRow() {
  TestDatabase db;
  db.exec("create table P (ID integer not null primary key)");
  db.exec("create table C (P_ID integer references P (ID))");
  db.exec("insert into P values (1)");
  // This child row references the parent, so the foreign key makes the engine refuse the delete
  // below.
  db.exec("insert into C values (1)");
  TableDataset ds;
  Use(ds, db, db.transaction(), "P");
  int deletes = 0;
  ds.AfterDelete = [&](Dataset&) { ++deletes; };
  ds.Open();
  QVERIFY_THROWS_EXCEPTION(DatabaseError, ds.Delete());
  QCOMPARE(deletes, 0);
  QCOMPARE(ds.RowCount(), 1);
  QCOMPARE(ds.FieldByName("ID").Value(), QVariant(1));
}

void TransactionsTest::parameters() {
  TestDatabase db;
  Transaction t;
  t.SetDefaultDatabase(&db.database());
  // The misspelt name is deliberate. SetParams takes the list without complaint, and the error
  // comes only when StartTransaction reads it.
  t.SetParams({"read_committed", "rec_version", "nowiat"});
  try {
    t.StartTransaction();
    QFAIL("started");
  } catch (const DatabaseError& e) {
    QCOMPARE(e.message(), QString("Parámetro de transacción desconocido: 'nowiat'"));
  }
  QVERIFY(!t.InTransaction());
  t.SetParams(kParams);
  t.EnsureStarted();
  QVERIFY(t.InTransaction());
  // The retaining form undoes the work but leaves the transaction open; the plain Rollback below
  // ends it.
  t.RollbackRetaining();
  QVERIFY(t.InTransaction());
  t.Rollback();
  QVERIFY(!t.InTransaction());
}

void TransactionsTest::typedOptions_data() {
  QTest::addColumn<int>("options");
  QTest::addColumn<QStringList>("names");
  QTest::addColumn<bool>("writes");
  QTest::newRow("the data modules'")
      << int(TransactionOption::ReadCommitted | TransactionOption::RecVersion |
             TransactionOption::NoWait)
      << kParams << true;
  QTest::newRow("read only") << int(TransactionOption::Concurrency | TransactionOption::Read)
                             << QStringList{"concurrency", "read"} << false;
  // An empty option set gives an empty parameter list, and the insert must still succeed.
  QTest::newRow("none: write access") << 0 << QStringList{} << true;
}

void TransactionsTest::typedOptions() {
  QFETCH(int, options);
  QFETCH(QStringList, names);
  QFETCH(bool, writes);
  TestDatabase db;
  CreateItems(db, 0);
  Transaction t;
  t.SetDefaultDatabase(&db.database());
  // The flags travel through the test table as a plain int and are turned back into the typed set
  // here. Params must then list the matching names in the order expected.
  t.SetOptions(TransactionOptions::fromInt(options));
  QCOMPARE(t.Params(), names);
  bool wrote = true;
  try {
    // The insert is a probe for write access: a read transaction raises DatabaseError, which turns
    // wrote to false.
    Statement::ExecuteImmediate(db.database(), t, "insert into ITEMS values (1, 'x')");
  } catch (const DatabaseError&) {
    wrote = false;
  }
  QCOMPARE(wrote, writes);
  t.Rollback();
}

void TransactionsTest::destructorRollsBack() {
  TestDatabase db;
  CreateItems(db, 0);
  {
    // Leaves the block with its insert uncommitted, so only the destructor can decide the row's
    // fate.
    Transaction t;
    t.SetDefaultDatabase(&db.database());
    t.SetParams(kParams);
    Statement::ExecuteImmediate(db.database(), t, "insert into ITEMS values (1, 'x')");
  }
  QCOMPARE(db.scalar("select count(*) from ITEMS"), QVariant(0));
  // And the database can go before a transaction that still refers to it.
  auto other = std::make_unique<Database>();
  other->SetDatabaseName(db.path());
  Transaction t;
  t.SetDefaultDatabase(other.get());
  t.SetParams(kParams);
  Statement::ExecuteImmediate(*other, t, "insert into ITEMS values (2, 'y')");
  // Destroys the connection while t still has uncommitted work on it. Afterwards t must report no
  // transaction, and its own destructor runs later with the database already gone.
  other.reset();
  QVERIFY(!t.InTransaction());
  QCOMPARE(db.scalar("select count(*) from ITEMS"), QVariant(0));
}

// The guiless main creates only a core application, so these tests need no display.
QTEST_GUILESS_MAIN(TransactionsTest)
#include "tst_Transactions.moc"
