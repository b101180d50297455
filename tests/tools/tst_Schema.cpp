// The schema as the engine stores it: column kinds and sizes, and the two EMPLOYEE indices.

#include <QTest>

#include "data/Schema.h"
#include "tests/support/db/TestDatabase.h"
#include "toolkit/core/Exception.h"

namespace {

// Firebird's RDB$FIELD_TYPE codes of the kinds used.
constexpr int kSmallInt = 7, kInteger = 8, kDouble = 27, kTimestamp = 35, kVarchar = 37,
              kBlob = 261;

// Describes a column in one line of text: LASTNAME gives "LASTNAME 37/0/20" and EMPNO "EMPNO 8/0/0
// not null". Expected and actual columns both pass through here, so they differ only where the
// schema does, and a failed comparison shows readable text.
QString Column(const QString& name, int type, int subType = 0, int length = 0,
               bool notNull = false) {
  return QStringLiteral("%1 %2/%3/%4%5")
      .arg(name)
      .arg(type)
      .arg(subType)
      .arg(length)
      .arg(notNull ? QStringLiteral(" not null") : QString());
}

}  // namespace

// Compares the catalogue entries of a newly created schema with written-out lists, then tries the
// unique keys with real inserts. Catalogue queries and counts go through TestDatabase::rows(), so
// they see the schema as committed.
class SchemaTest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls this before each test function and again for each data row, so a row inserted by
  // one case cannot collide with the next.
  void init() {
    db_ = std::make_unique<TestDatabase>();
    CreateSchema(db_->database(), db_->transaction());
  }
  void cleanup() { db_.reset(); }

  void columns_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("expected");
    // Listed in table order: the query sorts by field position and the lists are compared item by
    // item, so moving a column fails the test too. Sizes are in characters, not bytes.
    QTest::newRow("EMPLOYEE") << "EMPLOYEE" << QStringList{Column("EMPNO", kInteger, 0, 0, true),
                                                           Column("LASTNAME", kVarchar, 0, 20),
                                                           Column("FIRSTNAME", kVarchar, 0, 15),
                                                           Column("PHONEEXT", kVarchar, 0, 4),
                                                           Column("HIREDATE", kTimestamp),
                                                           Column("SALARY", kDouble)};
    QTest::newRow("BIOLIFE") << "BIOLIFE"
                             << QStringList{Column("SPECIES_NO", kDouble, 0, 0, true),
                                            Column("CATEGORY", kVarchar, 0, 15),
                                            Column("COMMON_NAME", kVarchar, 0, 30),
                                            Column("SPECIES_NAME", kVarchar, 0, 40),
                                            Column("LENGTH__CM_", kDouble),
                                            Column("LENGTH_IN", kDouble),
                                            Column("NOTES", kBlob, 1),
                                            Column("GRAPHIC", kBlob, 0)};
    QTest::newRow("ANIMALS") << "ANIMALS"
                             << QStringList{Column("NAME", kVarchar, 0, 10),
                                            Column("SIZ_", kSmallInt), Column("WEIGHT", kSmallInt),
                                            Column("AREA", kVarchar, 0, 20),
                                            Column("BMP", kBlob, 0)};
  }
  void columns() {
    QFETCH(QString, table);
    QFETCH(QStringList, expected);
    // System names are padded with blanks, hence the trim. Subtype, character length and null flag
    // may be null in the catalogue; coalesce turns them into 0, which matches the defaults of
    // Column().
    const auto rows = db_->rows(
        QStringLiteral(
            "select trim(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, coalesce(f.RDB$FIELD_SUB_TYPE, 0), "
            "coalesce(f.RDB$CHARACTER_LENGTH, 0), coalesce(rf.RDB$NULL_FLAG, 0) "
            "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = "
            "rf.RDB$FIELD_SOURCE "
            "where rf.RDB$RELATION_NAME = '%1' order by rf.RDB$FIELD_POSITION")
            .arg(table));
    QStringList actual;
    for (const QVariantList& row : rows) {
      actual << Column(row[0].toString(), row[1].toInt(), row[2].toInt(), row[3].toInt(),
                       row[4].toInt() == 1);
    }
    QCOMPARE(actual, expected);
  }

  void employeeIndices() {
    // The join gives one row for each column of an index, so BYNAME_EMPNO appears three times.
    // Sorting by segment position within the name makes the order of key columns part of the
    // check.
    const auto rows = db_->rows(QStringLiteral(
        "select trim(i.RDB$INDEX_NAME), coalesce(i.RDB$UNIQUE_FLAG, 0), trim(s.RDB$FIELD_NAME) "
        "from RDB$INDICES i join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
        "where i.RDB$RELATION_NAME = 'EMPLOYEE' order by 1, s.RDB$FIELD_POSITION"));
    QStringList actual;
    for (const QVariantList& row : rows) {
      actual << QStringLiteral("%1 %2 %3")
                    .arg(row[0].toString(), row[1].toString(), row[2].toString());
    }
    // Each entry reads name, unique flag, column. Only EMPLOYEE0 carries a 1; the other indices
    // accept equal keys.
    QCOMPARE(actual, (QStringList{"BYNAME 0 LASTNAME", "BYNAME 0 FIRSTNAME",
                                  "BYNAME_EMPNO 0 LASTNAME", "BYNAME_EMPNO 0 FIRSTNAME",
                                  "BYNAME_EMPNO 0 EMPNO", "BYNAME_EMPNO_DESC 0 LASTNAME",
                                  "BYNAME_EMPNO_DESC 0 FIRSTNAME", "BYNAME_EMPNO_DESC 0 EMPNO",
                                  "EMPLOYEE0 1 EMPNO", "EMPLOYEE0_DESC 0 EMPNO"}));
  }

  // The keys refuse a second employee or species with the same number, so no update or
  // delete by number can ever reach two rows.
  void duplicateNumberRefused_data() {
    // The %1 takes a different name for each insert, so the two rows share nothing but the number
    // 7 and only the key on it can refuse the second.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("insert");
    QTest::newRow("EMPLOYEE") << "EMPLOYEE"
                              << "insert into EMPLOYEE (EMPNO, LASTNAME) values (7, '%1')";
    QTest::newRow("BIOLIFE") << "BIOLIFE"
                             << "insert into BIOLIFE (SPECIES_NO, COMMON_NAME) values (7, '%1')";
  }
  void duplicateNumberRefused() {
    QFETCH(QString, table);
    QFETCH(QString, insert);
    // exec() commits, so the second insert conflicts with a stored row and not with pending work.
    db_->exec(insert.arg("Uno"));
    QVERIFY_THROWS_EXCEPTION(Exception, db_->exec(insert.arg("Dos")));
    // The first row must survive the refused insert, and the second must have left nothing behind.
    QCOMPARE(db_->scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt(), 1);
  }

 private:
  // Held by pointer so that init() and cleanup() can replace the whole database between cases
  // while the test object lives on.
  std::unique_ptr<TestDatabase> db_;
};

// The application object created here outlives the fixtures, so the engine shutdown registered by
// TestDatabase runs after the last database is gone.
QTEST_GUILESS_MAIN(SchemaTest)
#include "tst_Schema.moc"
