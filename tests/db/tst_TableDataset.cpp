// Table datasets: rows read on demand, written back by row identity, found again after a
// re-read.

#include <QtTest>

#include "tests/db/DbTestSupport.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Statement.h"
#include "toolkit/db/TableDataset.h"

// Runs table datasets against small Firebird tables, checking that rows are read as needed, in key
// order, and that edits reach exactly the row meant even where the table has no key. Each test
// builds its own database and dataset, opens it, moves or edits through it, and then compares the
// dataset with a direct query. Changes made by direct statements stand for work done outside the
// dataset, which shows them after Refresh or in a newly opened dataset. Several tests set
// AfterPost to commit with the transaction retained, so that the dataset stays open between steps.
class TableDatasetTest : public QObject {
  Q_OBJECT

 private slots:
  void equalRowsWithoutKeyChangedOneByOne();
  void insertedRowCanBeChangedAtOnce();
  void rowsComeInKeyOrder();
  void fieldListAndHiddenFields();
  void fetchOnDemand();
  void refreshKeepsPosition();
  void refreshSeesOtherTransactionsWork();
  void locate();
  void unknownTable();
  void schemaChangeSeenByTheNextDataset_data();
  void schemaChangeSeenByTheNextDataset();
  void rowsFarIntoATableWrittenBack();
  void octetsColumnsKeepTheirBytes_data();
  void octetsColumnsKeepTheirBytes();
};

namespace {

// Three identical rows in a table without a key: no comparison of values could tell them apart,
// only the row identifier. The database is declared first so that the dataset pointing into it is
// destroyed before it.
struct Animals {
  TestDatabase db;
  TableDataset ds;
  Animals() {
    db.exec(
        "create table ANIMALS (NAME varchar(10), SIZ_ smallint, WEIGHT smallint, "
        "AREA varchar(20), BMP blob sub_type 0)");
    for (int i = 0; i < 3; ++i) db.exec("insert into ANIMALS values ('Gato', 1, 2, 'Casa', null)");
    ds.SetDatabase(&db.database());
    ds.SetTransaction(&db.transaction());
    ds.SetTableName("ANIMALS");
  }
};

// A numbered table of the size asked for; the tests rely on IDs running from 1 and on names such
// as "Item 51". Member order matters here as in Animals.
struct Items {
  TestDatabase db;
  TableDataset ds;
  explicit Items(int rows) {
    CreateItems(db, rows);
    ds.SetDatabase(&db.database());
    ds.SetTransaction(&db.transaction());
    ds.SetTableName("ITEMS");
  }
};

// The record-number part of a row identifier (its last four bytes) holds a byte of 0x80 or more.
bool HighRecordNumberByte(const QByteArray& dbKey) {
  // An identifier of another length is turned down, so the loop below can read bytes 4 to 7
  // without checking.
  if (dbKey.size() != 8) return false;
  for (int i = 4; i < 8; ++i)
    if (static_cast<unsigned char>(dbKey.at(i)) >= 0x80) return true;
  return false;
}

}  // namespace

void TableDatasetTest::equalRowsWithoutKeyChangedOneByOne() {
  Animals a;
  a.ds.AfterPost = [](Dataset& d) { d.GetTransaction()->CommitRetaining(); };
  a.ds.AfterDelete = a.ds.AfterPost;
  a.ds.Open();
  QCOMPARE(a.ds.FieldCount(), 5);  // the row identifier is not a field
  // Moves to the second of the equal rows, so that a write by values would hit all three, or the
  // first, and show up in the counts.
  a.ds.Next();
  a.ds.Edit();
  a.ds.FieldByName("AREA").SetValue("Selva");
  a.ds.Post();
  QCOMPARE(a.db.rows("select AREA, count(*) from ANIMALS group by AREA order by AREA"),
           (QList<QVariantList>{{"Casa", 2}, {"Selva", 1}}));
  // Changed twice in a row: the second write still finds it.
  a.ds.Edit();
  a.ds.FieldByName("WEIGHT").SetValue(9);
  a.ds.Post();
  QCOMPARE(a.db.scalar("select WEIGHT from ANIMALS where AREA = 'Selva'"), QVariant(9));
  // The first row is still 'Casa'. Once it is deleted, the row after it, the edited one, becomes
  // current, which the last check confirms.
  a.ds.First();
  a.ds.Delete();
  QCOMPARE(a.db.rows("select AREA, count(*) from ANIMALS group by AREA order by AREA"),
           (QList<QVariantList>{{"Casa", 1}, {"Selva", 1}}));
  QCOMPARE(a.ds.FieldByName("AREA").Value(), QVariant("Selva"));
}

void TableDatasetTest::insertedRowCanBeChangedAtOnce() {
  // No AfterPost is set, so the insert and the update that follows it run before any commit; the
  // new row must already have an identifier to be found by.
  Animals a;
  a.ds.Open();
  a.ds.Insert();
  a.ds.FieldByName("NAME").SetValue("Perro");
  a.ds.FieldByName("BMP").SetValue(QByteArray("BM\x01\x02", 4));
  a.ds.Post();
  a.ds.Edit();
  a.ds.FieldByName("NAME").SetValue("Lobo");
  a.ds.Post();
  a.db.transaction().CommitRetaining();
  QCOMPARE(a.db.rows("select NAME, BMP from ANIMALS where BMP is not null"),
           (QList<QVariantList>{{"Lobo", QByteArray("BM\x01\x02", 4)}}));
  // The row added here is taken out again, leaving the three that Animals started with.
  a.ds.Delete();
  a.db.transaction().CommitRetaining();
  QCOMPARE(a.db.scalar("select count(*) from ANIMALS"), QVariant(3));
}

// The key is (A, B) while the columns are declared B, A, and the rows go in as X = 1, 2, 3. Key
// order gives ('a', 9), ('b', 1), ('b', 2), hence 3, 2, 1; ordering by the declared columns would
// give 2, 1, 3.
void TableDatasetTest::rowsComeInKeyOrder() {
  TestDatabase db;
  db.exec(
      "create table T (B integer not null, A varchar(5) not null, X integer, "
      "primary key (A, B))");
  db.exec("insert into T values (2, 'b', 1)");
  db.exec("insert into T values (1, 'b', 2)");
  db.exec("insert into T values (9, 'a', 3)");
  TableDataset ds;
  ds.SetDatabase(&db.database());
  ds.SetTransaction(&db.transaction());
  ds.SetTableName("t");  // unquoted names are found in capitals
  ds.Open();
  QStringList seen;
  for (; !ds.Eof(); ds.Next()) seen << ds.FieldByName("X").DisplayText();
  QCOMPARE(seen, (QStringList{"3", "2", "1"}));
}

void TableDatasetTest::fieldListAndHiddenFields() {
  TestDatabase db;
  db.exec(
      "create table EMP (EMPNO integer not null primary key, NAME varchar(10), "
      "EXTRA varchar(10) default 'dflt', SECRET integer)");
  db.exec("insert into EMP values (1, 'Ana', 'x', 5)");
  TableDataset ds;
  ds.SetDatabase(&db.database());
  ds.SetTransaction(&db.transaction());
  ds.SetTableName("EMP");
  // The list sets both which fields exist and their order, here the reverse of the table's.
  ds.SetFieldNames({"NAME", "EMPNO"});
  // A hidden field is still a field: it counts, and its value can be set, as the insert below does
  // with EMPNO.
  ds.SetHiddenFields({"EMPNO"});
  ds.Open();
  QCOMPARE(ds.FieldCount(), 2);
  QCOMPARE(ds.Fields(0)->FieldName(), QString("NAME"));
  QVERIFY(ds.Fields(0)->Visible());
  QVERIFY(!ds.Fields(1)->Visible());
  // A column outside the list is unknown to the dataset: FindField returns null for it, while
  // FieldByName throws.
  QVERIFY(!ds.FindField("EXTRA"));
  QVERIFY_THROWS_EXCEPTION(DatabaseError, ds.FieldByName("EXTRA"));
  ds.Edit();
  ds.FieldByName("NAME").SetValue("Eva");
  ds.Post();
  ds.Insert();
  ds.FieldByName("EMPNO").SetValue(2);
  ds.Post();
  db.transaction().CommitRetaining();
  // Columns outside the list are left alone, and take their defaults in new rows.
  QCOMPARE(db.rows("select EMPNO, NAME, EXTRA, SECRET from EMP order by EMPNO"),
           (QList<QVariantList>{{1, "Eva", "x", 5}, {2, QVariant(), "dflt", QVariant()}}));
}

void TableDatasetTest::fetchOnDemand() {
  Items t(5000);
  t.ds.Open();
  QCOMPARE(t.ds.RowCount(), 1);  // the current row only
  QVERIFY(t.ds.CanFetchMore());
  // One row held plus 50 fetched makes 51, so index 50 below is the last row held.
  QCOMPARE(t.ds.FetchMore(50), 50);
  QCOMPARE(t.ds.RowCount(), 51);
  QCOMPARE(t.ds.RecNo(), 0);  // fetching never moves
  QCOMPARE(t.ds.DisplayText(50, 1), QString("Item 51"));
  // Going to the end has to read all remaining rows, after which there is nothing left to fetch
  // and FetchMore returns 0.
  t.ds.Last();
  QCOMPARE(t.ds.RowCount(), 5000);
  QVERIFY(!t.ds.CanFetchMore());
  QVERIFY(t.ds.Eof());
  QCOMPARE(t.ds.FieldByName("ID").Value(), QVariant(5000));
  QCOMPARE(t.ds.FetchMore(10), 0);
}

void TableDatasetTest::refreshKeepsPosition() {
  Items t(300);
  t.ds.Open();
  // ID 200 stands at index 199. Deleting IDs 1 to 99 moves it up by 99, so after the refresh it is
  // found at index 100.
  QVERIFY(t.ds.Locate("ID", 200));
  t.db.exec("delete from ITEMS where ID < 100");  // the row moves up in the list
  t.ds.Refresh();
  QCOMPARE(t.ds.FieldByName("ID").Value(), QVariant(200));
  QCOMPARE(t.ds.RecNo(), 100);
  // The current row gone: the position is kept as near as it can be.
  t.db.exec("delete from ITEMS where ID = 200");
  // With ID 200 gone, index 100 is kept and now holds the next row, 201.
  t.ds.Refresh();
  QCOMPARE(t.ds.RecNo(), 100);
  QCOMPARE(t.ds.FieldByName("ID").Value(), QVariant(201));
}

void TableDatasetTest::refreshSeesOtherTransactionsWork() {
  Items t(2);
  t.ds.Open();
  t.db.exec("update ITEMS set NAME = 'Fuera' where ID = 1");
  // The dataset goes on showing the value it read; only Refresh brings in the change.
  QCOMPARE(t.ds.FieldByName("NAME").Value(), QVariant("Item 1"));
  t.ds.Refresh();
  QCOMPARE(t.ds.FieldByName("NAME").Value(), QVariant("Fuera"));
}

void TableDatasetTest::locate() {
  Items t(5000);
  t.ds.Open();
  // Row 777 is at index 776, and the search stops fetching soon after it instead of reading all
  // 5000.
  QVERIFY(t.ds.Locate("NAME", "Item 777"));
  QCOMPARE(t.ds.FieldByName("ID").Value(), QVariant(777));
  QVERIFY(t.ds.RowCount() < 2000);          // fetched only about as far as needed
  QVERIFY(!t.ds.Locate("NAME", "item 5"));  // exact comparison
  QCOMPARE(t.ds.RecNo(), 776);              // not found: stays
  QVERIFY(t.ds.Locate("ID", "3"));          // converted to the column's kind
  // ID 3 lies above the current row 777, so the search also covers rows before the current one.
  QCOMPARE(t.ds.RecNo(), 2);
  // Text that cannot become a number matches no row: the result is false, not an exception.
  QVERIFY(!t.ds.Locate("ID", "abc"));
  // A pending edit is posted first.
  t.ds.Edit();
  // The name sought exists only in this pending edit, so finding it shows that the edit was
  // written before the search.
  t.ds.FieldByName("NAME").SetValue("Nuevo");
  QVERIFY(t.ds.Locate("NAME", "Nuevo"));
  QCOMPARE(t.ds.State(), DatasetState::Browse);
}

void TableDatasetTest::unknownTable() {
  TestDatabase db;
  TableDataset ds;
  ds.SetDatabase(&db.database());
  ds.SetTransaction(&db.transaction());
  ds.SetTableName("NADA");
  // Caught by hand rather than with the throwing macro because the exact message is compared. A
  // failed Open must leave the dataset inactive.
  try {
    ds.Open();
    QFAIL("opened");
  } catch (const DatabaseError& e) {
    QCOMPARE(e.message(), QString("No existe la tabla 'NADA'"));
  }
  QVERIFY(!ds.Active());
}

void TableDatasetTest::schemaChangeSeenByTheNextDataset_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<bool>("prepared");  // through a prepared statement, else run at once
  QTest::addColumn<QStringList>("fields");
  QTest::addColumn<QStringList>("ids");  // the rows' order
  const QString addColumn = "alter table T add EXTRA integer";
  const QString addKey = "alter table T add constraint T_PK primary key (ID)";
  const QString dropColumn = "alter table T drop NAME";
  const QStringList all{"ID", "NAME", "EXTRA"};
  // Without a key the rows come as they were inserted: 2, 1, 3. Adding the key changes the order
  // but not the fields, and the column changes do the reverse.
  const QStringList stored{"2", "1", "3"};
  const QStringList byKey{"1", "2", "3"};
  QTest::newRow("column added") << addColumn << false << all << stored;
  QTest::newRow("column added, prepared") << addColumn << true << all << stored;
  QTest::newRow("key added") << addKey << false << QStringList{"ID", "NAME"} << byKey;
  QTest::newRow("key added, prepared") << addKey << true << QStringList{"ID", "NAME"} << byKey;
  QTest::newRow("column dropped") << dropColumn << false << QStringList{"ID"} << stored;
}

// The connection keeps what it read of a table; a change of the table through it is seen by the
// datasets opened after it.
void TableDatasetTest::schemaChangeSeenByTheNextDataset() {
  QFETCH(QString, change);
  QFETCH(bool, prepared);
  QFETCH(QStringList, fields);
  QFETCH(QStringList, ids);
  TestDatabase db;
  // ID is not null from the start, since a primary key added later requires it.
  db.exec("create table T (ID integer not null, NAME varchar(10))");
  for (const char* row : {"2, 'b'", "1, 'a'", "3, 'c'"})
    db.exec(QStringLiteral("insert into T values (%1)").arg(row));
  const auto openT = [&](TableDataset& ds) {
    ds.SetDatabase(&db.database());
    ds.SetTransaction(&db.transaction());
    ds.SetTableName("T");
    ds.Open();
  };
  {
    // Lives only in this block: it makes the connection read the table's description, and is gone
    // before the table is altered.
    TableDataset before;
    openT(before);
    QCOMPARE(before.FieldCount(), 2);
  }
  // A full commit, not a retaining one, so that the transaction that read T is over before the
  // table changes.
  db.transaction().Commit();
  if (prepared) {
    Transaction own;
    own.SetDefaultDatabase(&db.database());
    // The statement is a temporary, destroyed at the end of this line and so before the commit,
    // which is when Firebird carries out the schema change.
    Statement(db.database(), own, change).Execute();
    own.Commit();
  } else {
    db.exec(change);
  }
  TableDataset after;
  openT(after);
  QStringList names;
  for (int f = 0; f < after.FieldCount(); ++f) names << after.Fields(f)->FieldName();
  QCOMPARE(names, fields);
  QStringList seen;
  for (; !after.Eof(); after.Next()) seen << after.FieldByName("ID").DisplayText();
  QCOMPARE(seen, ids);
}

void TableDatasetTest::rowsFarIntoATableWrittenBack() {
  TestDatabase db;
  db.exec("create table BIG (ID integer not null, NAME varchar(20))");  // no key: by DB_KEY
  {
    // Prepared once and run 3000 times with new parameters, enough rows for some record numbers to
    // contain a high byte. The block ends its life before the commit.
    Statement insert(db.database(), db.transaction(), "insert into BIG values (?, ?)");
    for (int i = 1; i <= 3000; ++i) {
      insert.SetParam(0, i);
      insert.SetParam(1, QStringLiteral("Fila %1").arg(i));
      insert.Execute();
    }
  }
  db.transaction().Commit();
  int target = 0;
  QByteArray dbKey;
  // Takes the lowest ID whose identifier has such a byte. IDs start at 1, so a target still at 0
  // means none was found and the test would prove nothing.
  for (const QVariantList& row : db.rows("select ID, RDB$DB_KEY from BIG order by ID")) {
    if (HighRecordNumberByte(row.at(1).toByteArray())) {
      target = row.at(0).toInt();
      dbKey = row.at(1).toByteArray();
      break;
    }
  }
  QVERIFY2(target > 0, "no row identifier with a byte of 0x80 or more");
  {
    // The identifier is bound as the bytes it is.
    Statement byKey(db.database(), db.transaction(), "select ID from BIG where RDB$DB_KEY = ?");
    // Bytes of 0x80 and above are not ASCII, so a conversion to text on the way would alter them
    // and the row would not be found.
    byKey.SetParam(0, dbKey);
    QVERIFY(byKey.Fetch());
    QCOMPARE(byKey.ColumnValue(0), QVariant(target));
  }

  TableDataset ds;
  ds.SetDatabase(&db.database());
  ds.SetTransaction(&db.transaction());
  ds.SetTableName("BIG");
  ds.AfterPost = [](Dataset& d) { d.GetTransaction()->CommitRetaining(); };
  ds.AfterDelete = ds.AfterPost;
  ds.Open();
  QVERIFY(ds.Locate("ID", target));
  // Kept to check that neither the edit nor the refresh moves the row.
  const int recNo = ds.RecNo();
  ds.Edit();
  ds.FieldByName("NAME").SetValue("Cambiada");
  ds.Post();  // written and read back by its row identifier
  QCOMPARE(db.scalar(QStringLiteral("select NAME from BIG where ID = %1").arg(target)),
           QVariant("Cambiada"));
  QCOMPARE(ds.FieldByName("NAME").Value(), QVariant("Cambiada"));

  // Found again by its row identifier after a re-read.
  db.exec(QStringLiteral("update BIG set NAME = 'Fuera' where ID = %1").arg(target));
  ds.Refresh();
  QCOMPARE(ds.RecNo(), recNo);
  QCOMPARE(ds.FieldByName("ID").Value(), QVariant(target));
  QCOMPARE(ds.FieldByName("NAME").Value(), QVariant("Fuera"));

  ds.Delete();
  QCOMPARE(db.scalar(QStringLiteral("select count(*) from BIG where ID = %1").arg(target)),
           QVariant(0));
  // Exactly one row of the 3000 is gone, so the delete touched no other.
  QCOMPARE(db.scalar("select count(*) from BIG"), QVariant(2999));
}

void TableDatasetTest::octetsColumnsKeepTheirBytes_data() {
  QTest::addColumn<QString>("type");
  QTest::addColumn<QByteArray>("value");
  QTest::addColumn<QByteArray>("stored");
  // Not valid UTF-8 on purpose; a fixed-length column is padded with zero bytes.
  const QByteArray bytes("\x80\xff\x00\xc3\x28\xe9", 6);
  // Six bytes in a char(8) come back as eight, with two zero bytes added; the varchar returns the
  // six as given. The value has a zero byte at index 2, so anything that stopped at the first zero
  // would cut it to two bytes.
  QTest::newRow("char") << "char(8) character set octets" << bytes << bytes + QByteArray(2, '\0');
  QTest::newRow("varchar") << "varchar(8) character set octets" << bytes << bytes;
}

void TableDatasetTest::octetsColumnsKeepTheirBytes() {
  QFETCH(QString, type);
  QFETCH(QByteArray, value);
  QFETCH(QByteArray, stored);
  TestDatabase db;
  db.exec(QStringLiteral("create table BIN (ID integer not null primary key, RAW %1, "
                         "NAME varchar(10))")
              .arg(type));
  TableDataset ds;
  ds.SetDatabase(&db.database());
  ds.SetTransaction(&db.transaction());
  ds.SetTableName("BIN");
  ds.AfterPost = [](Dataset& d) { d.GetTransaction()->CommitRetaining(); };
  ds.Open();
  ds.Insert();
  ds.FieldByName("ID").SetValue(1);
  ds.FieldByName("RAW").SetValue(value);
  ds.Post();
  QCOMPARE(db.scalar("select RAW from BIN"), QVariant(stored));
  // The dataset must hold the value as the database stored it, padding included, not as it was
  // set.
  QCOMPARE(ds.FieldByName("RAW").Value(), QVariant(stored));

  // Other columns changed, and the shown text typed back: the bytes stay as they are.
  ds.Edit();
  ds.FieldByName("NAME").SetValue("otro");
  // The text offered for editing must turn back into the same bytes, though they are not valid
  // UTF-8; otherwise a user merely confirming the field would damage it.
  ds.FieldByName("RAW").SetText(ds.FieldByName("RAW").EditText());
  ds.Post();
  QCOMPARE(db.scalar("select RAW from BIN"), QVariant(stored));

  // One byte too many is refused and the edit goes on.
  ds.Edit();
  // Nine bytes exceed the column's eight. The refusal comes from SetValue itself, before any Post,
  // and Cancel then drops the edit.
  QVERIFY_THROWS_EXCEPTION(DatabaseError, ds.FieldByName("RAW").SetValue(QByteArray(9, '\x90')));
  QCOMPARE(ds.State(), DatasetState::Edit);
  ds.Cancel();

  // Searches with the stored form, which for the char column includes the padding; the statement
  // below binds the same bytes as a parameter.
  QVERIFY(ds.Locate("RAW", stored));
  Statement byBytes(db.database(), db.transaction(), "select ID from BIN where RAW = ?");
  byBytes.SetParam(0, stored);
  QVERIFY(byBytes.Fetch());
  QCOMPARE(byBytes.ColumnValue(0), QVariant(1));
}

QTEST_GUILESS_MAIN(TableDatasetTest)
#include "tst_TableDataset.moc"
