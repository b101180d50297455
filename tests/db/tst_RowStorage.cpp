// How a dataset keeps its rows: large rows, laid out across the store's chunks, read back
// exactly after inserts and deletes in between and after a re-read.

#include <QtTest>

#include "tests/db/DbTestSupport.h"
#include "toolkit/db/TableDataset.h"

class RowStorageTest : public QObject {
  Q_OBJECT

 private slots:
  void largeRowsReadBackExactly_data();
  void largeRowsReadBackExactly();
};

namespace {

// Text of a given length in characters; some of them take two bytes in UTF-8.
QString TextOf(int id, int length) {
  QString text;
  text.reserve(length);
  for (int i = 0; i < length; ++i)
    text.append((i + id) % 7 == 0 ? QChar(0x00F1) : QChar('a' + (i + id) % 26));
  return text;
}

// The value of column c (0..2) of row id: lengths from the case's pattern, null every fifth.
QVariant ValueOf(int id, int column, int maxLength) {
  if ((id + column) % 5 == 0) return {};
  const int length = (id * 1237 + column * 4099) % (maxLength + 1);
  return TextOf(id + column, length);
}

QList<QVariantList> DatasetRows(Dataset& ds) {
  while (ds.CanFetchMore()) ds.FetchMore(100);
  QList<QVariantList> rows;
  for (int row = 0; row < ds.RowCount(); ++row) {
    QVariantList values;
    for (int f = 0; f < ds.FieldCount(); ++f) values << ds.RowValue(row, f);
    rows << values;
  }
  return rows;
}

void Compare(const QList<QVariantList>& actual, const QList<QVariantList>& expected) {
  QCOMPARE(actual.size(), expected.size());
  for (qsizetype r = 0; r < actual.size(); ++r)
    for (qsizetype c = 0; c < actual[r].size(); ++c) {
      const QVariant& a = actual[r][c];
      const QVariant& e = expected[r][c];
      if (a.isValid() != e.isValid() || (e.isValid() && a.toString() != e.toString()))
        QFAIL(qPrintable(QStringLiteral("row %1 column %2 differs").arg(r).arg(c)));
    }
}

}  // namespace

void RowStorageTest::largeRowsReadBackExactly_data() {
  QTest::addColumn<int>("rows");
  QTest::addColumn<int>("maxLength");
  // Messages of some 60 KB (near the largest row the engine takes): a few fill a chunk.
  QTest::newRow("large rows") << 14 << 5000;
  // Short and long rows mixed, so that rows fall at every place of a chunk.
  QTest::newRow("mixed rows") << 400 << 300;
}

void RowStorageTest::largeRowsReadBackExactly() {
  QFETCH(int, rows);
  QFETCH(int, maxLength);
  TestDatabase db;
  db.exec(QStringLiteral("create table WIDE (ID integer not null primary key, A varchar(%1), "
                         "B varchar(%1), C varchar(%1))")
              .arg(maxLength));
  TableDataset ds;
  ds.SetDatabase(&db.database());
  ds.SetTransaction(&db.transaction());
  ds.SetTableName("WIDE");
  ds.Open();
  // Rows 10, 20, ... through the dataset itself, appended at the end.
  for (int id = 10; id <= rows * 10; id += 10) {
    ds.Last();
    ds.Insert();
    ds.FieldByName("ID").SetValue(id);
    for (int c = 0; c < 3; ++c) ds.Fields(c + 1)->SetValue(ValueOf(id, c, maxLength));
    ds.Post();
    ds.Next();
  }
  db.transaction().CommitRetaining();
  const QString everyRow = QStringLiteral("select ID, A, B, C from WIDE order by ID");
  ds.Close();
  ds.Open();
  Compare(DatasetRows(ds), db.rows(everyRow));

  // Inserts between the rows (before the current one keeps key order), deletes, an edit.
  for (int id = 15; id < rows * 10; id += 30) {
    QVERIFY(ds.Locate("ID", id + 5));
    ds.Insert();
    ds.FieldByName("ID").SetValue(id);
    for (int c = 0; c < 3; ++c) ds.Fields(c + 1)->SetValue(ValueOf(id, c, maxLength));
    ds.Post();
  }
  for (int id = 20; id <= rows * 10; id += 40) {
    QVERIFY(ds.Locate("ID", id));
    ds.Delete();
  }
  QVERIFY(ds.Locate("ID", 10));
  ds.Edit();
  ds.FieldByName("A").SetValue(TextOf(3, maxLength));
  ds.Post();
  db.transaction().CommitRetaining();
  Compare(DatasetRows(ds), db.rows(everyRow));

  ds.Refresh();
  Compare(DatasetRows(ds), db.rows(everyRow));
}

QTEST_GUILESS_MAIN(RowStorageTest)
#include "tst_RowStorage.moc"
