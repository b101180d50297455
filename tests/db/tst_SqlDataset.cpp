// SQL datasets: the five given statements, ":NAME" and ":OLD_NAME" parameters.

#include <QtTest>

#include "tests/db/DbTestSupport.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/SqlDataset.h"

// Exercises a dataset driven by hand-written select, insert, update, delete and refresh statements
// against a small SPECIES table. Qt Test runs init before and cleanup after every test function,
// so each one starts with two fresh rows and a dataset that is set up but not yet open. Edits go
// through Post and Delete, whose After handlers commit at once, and the tests then compare what
// the table holds with what the dataset shows.
class SqlDatasetTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void changedKeyFoundByOldValue();
  void insertRefreshAndDelete();
  void selectParameters();
  void quotedTextIsNoParameter();

 private:
  // Declared before the dataset, which is given pointers into it: members are destroyed in reverse
  // order, so the dataset goes first.
  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<SqlDataset> ds_;
};

void SqlDatasetTest::init() {
  db_ = std::make_unique<TestDatabase>();
  db_->exec(
      "create table SPECIES (NUM double precision, NAME varchar(20), "
      "STAMP varchar(10) default 'db', NOTES blob sub_type text)");
  db_->exec("insert into SPECIES (NUM, NAME, NOTES) values (1, 'Uno', 'n1')");
  db_->exec("insert into SPECIES (NUM, NAME) values (2, 'Dos')");
  ds_ = std::make_unique<SqlDataset>();
  ds_->SetDatabase(&db_->database());
  ds_->SetTransaction(&db_->transaction());
  ds_->SetSelectSQL({"select NUM, NAME, STAMP, NOTES from SPECIES", "order by NUM"});
  ds_->SetInsertSQL(
      {"insert into SPECIES", "  (NUM, NAME, NOTES)", "values", "  (:NUM, :NAME, :NOTES)"});
  // The key appears twice, as new and as old value: changing NUM from 1 to 10.5 sets NUM = 10.5
  // where NUM = 1.
  ds_->SetModifySQL({"update SPECIES", "set", "  NUM = :NUM,", "  NAME = :NAME,",
                     "  NOTES = :NOTES", "where", "  NUM = :OLD_NUM"});
  ds_->SetDeleteSQL({"delete from SPECIES", "where", "  NUM = :OLD_NUM"});
  // Looks the row up by its new key, since after a changed NUM the old one no longer exists in the
  // table.
  ds_->SetRefreshSQL(
      {"Select ", "  NUM, NAME, STAMP, NOTES", "from SPECIES ", "where", "  NUM = :NUM"});
  ds_->AfterPost = [](Dataset& d) { d.GetTransaction()->CommitRetaining(); };
  ds_->AfterDelete = ds_->AfterPost;
}

void SqlDatasetTest::cleanup() {
  ds_.reset();
  db_.reset();
}

void SqlDatasetTest::changedKeyFoundByOldValue() {
  ds_->Open();
  ds_->Edit();
  ds_->FieldByName("NUM").SetValue(10.5);
  ds_->Post();
  // The edited row now sorts last, as 10.5 comes after 2, and its untouched NOTES is written back
  // unchanged.
  QCOMPARE(db_->rows("select NUM, NAME, NOTES from SPECIES order by NUM"),
           (QList<QVariantList>{{2.0, "Dos", QVariant()}, {10.5, "Uno", "n1"}}));
  // The row keeps its new key in the dataset, so it can be changed again.
  ds_->Edit();
  ds_->FieldByName("NAME").SetValue("Diez");
  ds_->Post();
  QCOMPARE(db_->scalar("select NAME from SPECIES where NUM = 10.5"), QVariant("Diez"));
}

void SqlDatasetTest::insertRefreshAndDelete() {
  ds_->Open();
  ds_->Insert();
  // Text is read with a decimal comma, so this stores 3.25. STAMP is not in the insert statement,
  // which leaves it to the column's default.
  ds_->FieldByName("NUM").SetText("3,25");
  ds_->FieldByName("NAME").SetValue("Tres");
  ds_->Post();
  // The row refresh brings what the database filled in.
  QCOMPARE(ds_->FieldByName("STAMP").Value(), QVariant("db"));
  QCOMPARE(db_->scalar("select NAME from SPECIES where NUM = 3.25"), QVariant("Tres"));
  ds_->Delete();
  QCOMPARE(db_->scalar("select count(*) from SPECIES where NUM = 3.25"), QVariant(0));
  // A modify that finds no row is not a success.
  ds_->First();
  // Removed behind the dataset's back, so the update below matches no row; Post must throw and
  // leave the edit open with the typed value.
  db_->exec("delete from SPECIES where NUM = 1");
  ds_->Edit();
  ds_->FieldByName("NAME").SetValue("Fantasma");
  QVERIFY_THROWS_EXCEPTION(DatabaseError, ds_->Post());
  QCOMPARE(ds_->State(), DatasetState::Edit);
  QCOMPARE(ds_->FieldByName("NAME").Value(), QVariant("Fantasma"));
}

void SqlDatasetTest::selectParameters() {
  ds_->SetSelectSQL({"select * from SPECIES", "where NUM = :NUM"});
  QCOMPARE(ds_->ParamCount(), 1);
  ds_->SetParam(0, 2);
  ds_->Open();
  QCOMPARE(ds_->RowCount(), 1);
  QCOMPARE(ds_->FieldByName("NAME").Value(), QVariant("Dos"));
  QCOMPARE(ds_->FieldCount(), 4);  // columns from the statement
  ds_->Close();
  // A parameter set while closed takes effect at the next Open; no row has NUM 99, so the result
  // is empty.
  ds_->SetParam(0, 99);
  ds_->Open();
  QVERIFY(ds_->IsEmpty());
}

void SqlDatasetTest::quotedTextIsNoParameter() {
  // The three colon names stand in a literal, a line comment and another literal, so none counts.
  // Both rows pass the where clause, and NUM 1 comes first.
  ds_->SetSelectSQL(
      {"select NUM, NAME || ':X' as N from SPECIES -- :Y", "where NAME <> ':Z'", "order by NUM"});
  QCOMPARE(ds_->ParamCount(), 0);
  ds_->Open();
  QCOMPARE(ds_->FieldByName("N").Value(), QVariant("Uno:X"));
}

QTEST_GUILESS_MAIN(SqlDatasetTest)
#include "tst_SqlDataset.moc"
