// The sample rows and pictures, and the sample database maker run as its own program.

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "data/Schema.h"
#include "tests/support/db/TestDatabase.h"
#include "tools/SampleDatabase.h"
#include "tools/SampleRows.h"

namespace {

// Row counts of the three tables of a database file, read by isql-fb in its own process.
QList<int> TableCounts(const QString& path) {
  QProcess isql;
  isql.start(QStringLiteral("isql-fb"), {"-q", "-u", "SYSDBA", path});
  // RDB$DATABASE holds a single row, so the three subqueries print one line of three numbers:
  // employees, species, animals.
  isql.write(
      "set heading off;\n"
      "select (select count(*) from EMPLOYEE), (select count(*) from BIOLIFE), "
      "(select count(*) from ANIMALS) from RDB$DATABASE;\n");
  // End of input makes isql-fb finish; with the channel open it would wait for more commands until
  // the timeout below.
  isql.closeWriteChannel();
  // An empty list cannot equal the three expected counts, so a timeout fails the comparison in
  // maker().
  if (!isql.waitForFinished(60000)) return {};
  QList<int> counts;
  for (const QString& word : QString::fromLocal8Bit(isql.readAllStandardOutput())
                                 .split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) {
    counts << word.toInt();
  }
  return counts;
}

// The words isql-fb prints for a query on a database file, in its own process.
QStringList IsqlWords(const QString& path, const QByteArray& query) {
  QProcess isql;
  isql.start(QStringLiteral("isql-fb"), {"-q", "-u", "SYSDBA", path});
  // The query must bring its own semicolon, as only a line break is added here.
  isql.write("set heading off;\n" + query + "\n");
  isql.closeWriteChannel();
  if (!isql.waitForFinished(60000)) return {};
  return QString::fromLocal8Bit(isql.readAllStandardOutput())
      .split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
}

}  // namespace

// Checks the sample data on two levels: inserted by the library functions into a TestDatabase, and
// written by the maker program, which is judged by its exit code, its file and what isql-fb reads
// from that file.
class SampleDatabaseTest : public QObject {
  Q_OBJECT
 private slots:
  void sampleRowsFitTheirColumns() {
    TestDatabase db;
    CreateSchema(db.database(), db.transaction());
    InsertSampleEmployees(db.database(), db.transaction());
    InsertSampleSpecies(db.database(), db.transaction());
    InsertSampleAnimals(db.database(), db.transaction());

    // scalar() reads through another attachment, so a matching count also shows that the inserts
    // were committed.
    QCOMPARE(db.scalar("select count(*) from EMPLOYEE").toInt(), SampleEmployees().size());
    QVERIFY(SampleEmployees().size() >= 24);
    // The record module's own cases rely on these numbers.
    QCOMPARE(db.scalar("select count(*) from EMPLOYEE where EMPNO = 2").toInt(), 1);
    // Number 2 must exist exactly once, while 9 and 12 must stay free; a change to the sample rows
    // has to keep this.
    QCOMPARE(db.scalar("select count(*) from EMPLOYEE where EMPNO in (9, 12)").toInt(), 0);
    QCOMPARE(db.scalar("select count(distinct SPECIES_NO) from BIOLIFE").toInt(),
             SampleSpeciesList().size());
    QCOMPARE(db.scalar("select count(*) from ANIMALS").toInt(), SampleAnimals().size());

    // Accented text survives the round trip, in strings and in the notes blob.
    const SampleSpecies first = SampleSpeciesList().first();
    const auto notes = db.rows(
        QStringLiteral("select COMMON_NAME, NOTES, LENGTH_IN from BIOLIFE where SPECIES_NO = %1")
            .arg(first.speciesNo));
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes[0][0].toString(), first.commonName);
    const QVariant storedNotes = notes[0][1];
    // The blob may arrive as raw bytes or as a string; bytes are decoded as UTF-8 so that both
    // forms compare with the same text.
    QCOMPARE(storedNotes.typeId() == QMetaType::QByteArray
                 ? QString::fromUtf8(storedNotes.toByteArray())
                 : storedNotes.toString(),
             first.notes);
    // For doubles QCOMPARE allows a tiny relative difference, so the conversion need not match to
    // the last bit.
    QCOMPARE(notes[0][2].toDouble(), CentimetresToInches(first.lengthCm));
  }

  void picturesDecodeAndDiffer_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("fish") << "select GRAPHIC from BIOLIFE";
    QTest::newRow("animals") << "select BMP from ANIMALS";
  }
  void picturesDecodeAndDiffer() {
    QFETCH(QString, sql);
    TestDatabase db;
    CreateSchema(db.database(), db.transaction());
    InsertSampleSpecies(db.database(), db.transaction());
    InsertSampleAnimals(db.database(), db.transaction());
    QSet<QByteArray> distinct;
    const auto rows = db.rows(sql);
    // Without this an empty table would pass: the loop would not run and 0 would equal 0.
    QVERIFY(!rows.isEmpty());
    for (const QVariantList& row : rows) {
      const QByteArray bytes = row[0].toByteArray();
      // The image format is detected from the bytes themselves, as no format name is given.
      const QImage image = QImage::fromData(bytes);
      QVERIFY2(!image.isNull(), "a stored picture does not decode");
      QVERIFY(image.width() >= 100 && image.height() >= 100);
      // Equal pictures collapse in the set: three rows with two identical pictures give 2 against
      // 3 and fail the comparison below.
      distinct.insert(bytes);
    }
    QCOMPARE(distinct.size(), rows.size());
  }

  void maker_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("employees");
    QTest::newRow("sample rows") << QStringList{} << 0 << int(SampleEmployees().size());
    QTest::newRow("generated employees") << QStringList{"--employees", "12345"} << 0 << 12345;
    // Rejected arguments end with code 2, unlike the refusal of an existing file, which ends with
    // 1. The -1 is only a filler, since maker() returns before it compares counts in these cases.
    QTest::newRow("count missing") << QStringList{"--employees"} << 2 << -1;
    QTest::newRow("count not a number") << QStringList{"--employees", "mil"} << 2 << -1;
    QTest::newRow("count zero") << QStringList{"--employees", "0"} << 2 << -1;
  }
  void maker() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(int, employees);
    QTemporaryDir dir;
    const QString path = dir.filePath("muestra.fdb");
    QProcess maker;
    maker.start(QStringLiteral(MAKE_SAMPLE_DB_PATH), QStringList{path} + arguments);
    // Also false when the program could not be started, so a missing maker fails here.
    QVERIFY(maker.waitForFinished(240000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(maker.exitStatus(), QProcess::NormalExit);
    QCOMPARE(maker.exitCode(), exitCode);
    if (exitCode != 0) {
      // Arguments must be rejected before a file is created, so nothing may be left at the path.
      QVERIFY(!QFile::exists(path));
      return;
    }
    QCOMPARE(TableCounts(path),
             (QList<int>{employees, int(SampleSpeciesList().size()), int(SampleAnimals().size())}));
  }

  // A user's database: only the indexes the tables are named with, and generated last names
  // that differ only after a long shared beginning.
  void makerMakesAUsersDatabase() {
    QTemporaryDir dir;
    const QString path = dir.filePath("usuario.fdb");
    QProcess maker;
    maker.start(QStringLiteral(MAKE_SAMPLE_DB_PATH),
                {path, "--employees", "3000", "--named-indexes-only", "--shared-name-prefix"});
    QVERIFY(maker.waitForFinished(240000));
    QCOMPARE(maker.exitCode(), 0);
    // Sorted by name, so the order is fixed. The further EMPLOYEE indices that CreateSchema makes,
    // such as BYNAME_EMPNO, must be absent.
    QCOMPARE(IsqlWords(path,
                       "select trim(RDB$INDEX_NAME) from RDB$INDICES "
                       "where RDB$RELATION_NAME = 'EMPLOYEE' order by 1;"),
             (QStringList{"BYNAME", "EMPLOYEE0"}));
    // One beginning of eight letters, many names, not in the order of the numbers.
    const QStringList names = IsqlWords(
        path,
        "select count(distinct substring(LASTNAME from 1 for 8)), count(distinct LASTNAME), "
        "(select count(*) from EMPLOYEE a join EMPLOYEE b on b.EMPNO = a.EMPNO + 1 "
        "where b.LASTNAME < a.LASTNAME) from EMPLOYEE;");
    // Guards the indexing below: a failed or timed-out query gives a different number of words.
    QCOMPARE(names.size(), 3);
    QCOMPARE(names[0], QStringLiteral("1"));
    QVERIFY(names[1].toInt() >= 10);
    // Counts neighbouring numbers whose names run backwards: if employee 6 sorts before employee
    // 5, that is one. Names rising with the numbers would give 0.
    QVERIFY(names[2].toInt() > 100);
  }

  // An existing file is never overwritten.
  void makerRefusesExistingFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("muestra.fdb");
    // Made in this process by the library function, so the program then meets a complete database
    // at its path.
    MakeSampleDatabase(path);
    QProcess maker;
    maker.start(QStringLiteral(MAKE_SAMPLE_DB_PATH), {path});
    QVERIFY(maker.waitForFinished(240000));
    QCOMPARE(maker.exitCode(), 1);
    QVERIFY(!maker.readAllStandardError().trimmed().isEmpty());
    // The original rows are still readable, so the refused run neither emptied nor replaced the
    // file.
    QCOMPARE(TableCounts(path)[0], SampleEmployees().size());
  }
};

// A core application is enough, because QImage decodes without a GUI one. Its end also runs the
// engine shutdown that TestDatabase registered.
QTEST_GUILESS_MAIN(SampleDatabaseTest)
#include "tst_SampleDatabase.moc"
