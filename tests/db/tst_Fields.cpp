// Field values: what each kind of column accepts, shows and refuses.

#include <QtTest>

#include "tests/db/DbTestSupport.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/TableDataset.h"

// Drives TableDataset and its fields against a real test database, in Spanish formats: a decimal
// comma, day/month/year dates and Spanish messages. Before each data row Qt calls init, which
// builds a fresh database with one KINDS row and leaves the dataset in edit mode; cleanup then
// tears both down. The setter tests start from that open edit, while the others cancel it first.
// Text travels from SetText to a typed value, to display text, through Post, and back on Refresh.
// The last test goes the other way, from values stored by SQL to the text read in bulk.
class FieldsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void refusedValues_data();
  void refusedValues();
  void acceptedText_data();
  void acceptedText();
  void roundTripThroughDatabase();
  void blobsReadOnDemand();
  void everyRowReadAsText_data();
  void everyRowReadAsText();

 private:
  // Declared before ds_ so that it is destroyed after it: the dataset is handed pointers to this
  // object's database and transaction.
  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<TableDataset> ds_;
};

void FieldsTest::init() {
  db_ = std::make_unique<TestDatabase>();
  db_->exec(
      "create table KINDS (ID integer not null primary key, SI smallint, N integer, "
      "BI bigint, D double precision, S varchar(5), C char(4), TS timestamp, DT date, "
      "TM time, MEMO blob sub_type text, PIC blob sub_type 0)");
  // N, BI, D, DT, TM and PIC are not named here, so they start as null. The tests count on the
  // values given: 'xy' is shorter than its char(4), and TS is exactly midnight.
  db_->exec(
      "insert into KINDS (ID, SI, S, C, TS, MEMO) values (1, 3, 'ab', 'xy', "
      "'2020-05-06 00:00:00', 'nota')");
  ds_ = std::make_unique<TableDataset>();
  ds_->SetDatabase(&db_->database());
  ds_->SetTransaction(&db_->transaction());
  ds_->SetTableName("KINDS");
  ds_->Open();
  // Setting a field needs the row in edit. Edit alone must not count as a change, since
  // refusedValues later expects Modified() to be false.
  ds_->Edit();
}

void FieldsTest::cleanup() {
  // The dataset goes first, while the database and transaction it points to still exist.
  ds_.reset();
  db_.reset();
}

void FieldsTest::refusedValues_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("message");
  QTest::newRow("text in integer") << "N"
                                   << "abc"
                                   << "El valor 'abc' no es un número válido para el campo N";
  // The comma is a valid decimal separator, but an integer column takes no fraction, so the text
  // is refused rather than rounded.
  QTest::newRow("fraction in integer") << "N"
                                       << "1,5"
                                       << "El valor '1,5' no es un número válido para el campo N";
  // Well-formed digits above 2147483647 get the range message, not the "not a number" one.
  QTest::newRow("integer out of range")
      << "N"
      << "3000000000"
      << "El valor '3000000000' está fuera del rango permitido para el campo N";
  QTest::newRow("smallint out of range")
      << "SI"
      << "40000"
      << "El valor '40000' está fuera del rango permitido para el campo SI";
  QTest::newRow("text in double") << "D"
                                  << "1,2,3"
                                  << "El valor '1,2,3' no es un número válido para el campo D";
  // Points are accepted only as thousands separators, as in the 1.000.000.000.000.000.000 row of
  // acceptedText_data. Reading "0.25" as 25 would silently store a wrong value.
  QTest::newRow("point is no decimal separator")
      << "D"
      << "0.25"
      << "El valor '0.25' no es un número válido para el campo D";
  QTest::newRow("string too long")
      << "S"
      << "abcdef"
      << "El texto es demasiado largo para el campo S (máximo 5 caracteres)";
  QTest::newRow("char too long")
      << "C"
      << "abcde"
      << "El texto es demasiado largo para el campo C (máximo 4 caracteres)";
  // The shape is right but February has no day 31; the date must not roll over into March.
  QTest::newRow("invalid date") << "TS"
                                << "31/02/2020"
                                << "'31/02/2020' no es una fecha válida para el campo TS";
  QTest::newRow("text in date") << "DT"
                                << "mañana"
                                << "'mañana' no es una fecha válida para el campo DT";
}

void FieldsTest::refusedValues() {
  QFETCH(QString, field);
  QFETCH(QString, text);
  QFETCH(QString, message);
  Field& f = ds_->FieldByName(field);
  // Kept so that a refusal can be shown to leave the old value alone: 3 for SI, 'ab' for S, null
  // for N.
  const QVariant before = f.Value();
  try {
    f.SetText(text);
    // Reached only if SetText did not throw. Without it, a value wrongly accepted would skip the
    // message check.
    QFAIL("accepted");
  } catch (const DatabaseError& e) {
    QCOMPARE(e.message(), message);
  }
  QCOMPARE(f.Value(), before);
  QVERIFY(!ds_->Modified());
}

void FieldsTest::acceptedText_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QVariant>("value");
  QTest::addColumn<QString>("shown");
  QTest::newRow("decimal comma") << "D"
                                 << "1234,5" << QVariant(1234.5) << "1234,5";
  // Thousands points are dropped on input and not put back on display, and 1e18 must not appear
  // with an exponent.
  QTest::newRow("huge double in fixed notation")
      << "D"
      << "1.000.000.000.000.000.000" << QVariant(1e18) << "1000000000000000000";
  QTest::newRow("tiny double in fixed notation") << "D"
                                                 << "0,000001" << QVariant(1e-6) << "0,000001";
  QTest::newRow("smallint") << "SI"
                            << "-32768" << QVariant(-32768) << "-32768";
  QTest::newRow("bigint") << "BI"
                          << "9000000000" << QVariant(qlonglong(9000000000)) << "9000000000";
  // Day comes first, so this is 1 February. A time of midnight is left out of the shown text.
  QTest::newRow("date only") << "TS"
                             << "01/02/2003" << QVariant(QDateTime(QDate(2003, 2, 1), QTime(0, 0)))
                             << "01/02/2003";
  QTest::newRow("date and time") << "TS"
                                 << "01/02/2003 10:20"
                                 << QVariant(QDateTime(QDate(2003, 2, 1), QTime(10, 20)))
                                 << "01/02/2003 10:20:00";
  // A fraction of a second is a fraction: ".5" is half a second, not five thousandths.
  QTest::newRow("half a second") << "TS"
                                 << "01/02/2003 10:20:30.5"
                                 << QVariant(QDateTime(QDate(2003, 2, 1), QTime(10, 20, 30, 500)))
                                 << "01/02/2003 10:20:30";
  // The fraction .25 means 250 milliseconds. Display stops at whole seconds, but the value keeps
  // the fraction, and acceptedText checks it again after the database round trip.
  QTest::newRow("iso, hundredths")
      << "TS"
      << "2003-02-01T10:20:30.25" << QVariant(QDateTime(QDate(2003, 2, 1), QTime(10, 20, 30, 250)))
      << "01/02/2003 10:20:30";
  QTest::newRow("time column, half a second")
      << "TM"
      << "08:09:10.5" << QVariant(QTime(8, 9, 10, 500)) << "08:09:10";
  QTest::newRow("time column, thousandths")
      << "TM"
      << "08:09:10.125" << QVariant(QTime(8, 9, 10, 125)) << "08:09:10";
  QTest::newRow("iso date") << "TS"
                            << "2003-02-01" << QVariant(QDateTime(QDate(2003, 2, 1), QTime(0, 0)))
                            << "01/02/2003";
  // Single-digit day and month are accepted, and are padded to two digits when shown.
  QTest::newRow("date column") << "DT"
                               << "5/6/2007" << QVariant(QDate(2007, 6, 5)) << "05/06/2007";
  QTest::newRow("time column") << "TM"
                               << "08:09:10" << QVariant(QTime(8, 9, 10)) << "08:09:10";
  // Five characters but seven bytes in UTF-8: it fits varchar(5) only because the limit counts
  // characters.
  QTest::newRow("string in full") << "S"
                                  << "ñandú" << QVariant("ñandú") << "ñandú";
  // N is already null in the row, yet setting it to empty text must still mark the dataset as
  // modified.
  QTest::newRow("empty is null") << "N"
                                 << "" << QVariant() << "";
  // The value is the text's bytes, while the display is a fixed placeholder.
  QTest::newRow("memo") << "MEMO"
                        << "línea 1\nlínea 2" << QVariant(QByteArray("línea 1\nlínea 2"))
                        << "(MEMO)";
}

void FieldsTest::acceptedText() {
  QFETCH(QString, field);
  QFETCH(QString, text);
  QFETCH(QVariant, value);
  QFETCH(QString, shown);
  Field& f = ds_->FieldByName(field);
  f.SetText(text);
  QCOMPARE(f.Value(), value);
  QCOMPARE(f.DisplayText(), shown);
  QVERIFY(ds_->Modified());
  // What was set survives the trip through the database.
  ds_->Post();
  // Rereads the row, so the comparison below sees what the database holds rather than what the
  // field kept from SetText.
  ds_->Refresh();
  QCOMPARE(ds_->FieldByName(field).Value(), value);
}

void FieldsTest::roundTripThroughDatabase() {
  // CHAR comes back without its padding; unicode text keeps its characters.
  ds_->Cancel();
  // The database pads 'xy' with two spaces to fill char(4); the field must give it back without
  // them.
  QCOMPARE(ds_->FieldByName("C").Value(), QVariant("xy"));
  QCOMPARE(ds_->FieldByName("S").Size(), 5);
  QCOMPARE(ds_->FieldByName("SI").DataType(), FieldType::SmallInt);
  QCOMPARE(ds_->FieldByName("MEMO").DataType(), FieldType::TextBlob);
  QCOMPARE(ds_->FieldByName("PIC").DataType(), FieldType::BinaryBlob);
  QCOMPARE(ds_->FieldByName("TS").DisplayText(), QString("06/05/2020"));
  QVERIFY(ds_->FieldByName("N").IsNull());
  ds_->Edit();
  ds_->FieldByName("C").SetText("ñuñú");  // four characters, eight bytes
  // The length is passed because the first byte is zero; without it the array would end up empty.
  ds_->FieldByName("PIC").SetValue(QByteArray("\x00\x01\x02", 3));
  ds_->Post();
  db_->transaction().CommitRetaining();
  // Reads by plain SQL instead of through the dataset, so a value merely remembered by the field
  // cannot pass.
  QCOMPARE(db_->scalar("select C from KINDS"), QVariant("ñuñú"));
  QCOMPARE(db_->scalar("select PIC from KINDS"), QVariant(QByteArray("\x00\x01\x02", 3)));
}

void FieldsTest::blobsReadOnDemand() {
  ds_->Cancel();
  // This one reference is used across Post, Refresh and a second Edit, so the field object must
  // outlive them all.
  Field& memo = ds_->FieldByName("MEMO");
  // EditText gives the blob's real content, whereas the grid text on the next line gives only the
  // placeholder.
  QCOMPARE(memo.EditText(), QString("nota"));
  QCOMPARE(ds_->DisplayText(0, memo.Index()), QString("(MEMO)"));
  // A blob written by a post reads back before and after the row is refreshed.
  ds_->Edit();
  // Set as a string but read back as a byte array, both before and after the refresh.
  memo.SetValue(QString("otra nota"));
  ds_->Post();
  QCOMPARE(memo.Value(), QVariant(QByteArray("otra nota")));
  ds_->Refresh();
  QCOMPARE(memo.Value(), QVariant(QByteArray("otra nota")));
  ds_->Edit();
  // An invalid QVariant stands for null, which differs from an empty memo.
  memo.SetValue(QVariant());
  ds_->Post();
  QVERIFY(memo.IsNull());
}

void FieldsTest::everyRowReadAsText_data() {
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("stored");  // SQL for the value
  QTest::addColumn<QString>("text");
  // A null QString, unlike the "" of the empty varchar row; everyRowReadAsText tells the two
  // apart.
  QTest::newRow("null") << "integer"
                        << "null" << QString();
  QTest::newRow("smallint") << "smallint"
                            << "-32768"
                            << "-32768";
  QTest::newRow("bigint") << "bigint"
                          << "-9223372036854775808"
                          << "-9223372036854775808";
  QTest::newRow("boolean") << "boolean"
                           << "true"
                           << "1";
  // Held as the integer -5 with one decimal place. The whole part is 0, so the minus sign must not
  // be lost with it.
  QTest::newRow("scaled smallint") << "numeric(4,1)"
                                   << "-0.5"
                                   << "-0,5";
  QTest::newRow("scaled integer") << "numeric(9,2)"
                                  << "-12.50"
                                  << "-12,5";
  // Held as the integer 1 with four decimal places, so the zeros before it have to be filled in.
  QTest::newRow("scaled bigint") << "numeric(18,4)"
                                 << "0.0001"
                                 << "0,0001";
  // Too many digits to keep the fraction: ...456.78 is rounded to ...457.
  QTest::newRow("scaled, more than 15 digits") << "numeric(18,2)"
                                               << "1234567890123456.78"
                                               << "1234567890123457";
  QTest::newRow("double") << "double precision"
                          << "-1234.5"
                          << "-1234,5";
  // The sum is really 0.30000000000000004; fifteen significant digits bring it back to 0,3.
  QTest::newRow("double sum") << "double precision"
                              << "0.1e0 + 0.2e0"
                              << "0,3";
  QTest::newRow("double negative zero") << "double precision"
                                        << "-0e0"
                                        << "0";
  // Formatting with fifteen significant digits would normally switch to an exponent at exactly
  // this size.
  QTest::newRow("double 1e15") << "double precision"
                               << "1e15"
                               << "1000000000000000";
  QTest::newRow("double tiny") << "double precision"
                               << "1.5e-7"
                               << "0,00000015";
  // The nearest float to 1.1 is 1.10000002384185791..., shown to fifteen significant digits and
  // not tidied to 1,1.
  QTest::newRow("float") << "float"
                         << "1.1"
                         << "1,10000002384186";
  QTest::newRow("timestamp at midnight") << "timestamp"
                                         << "'0001-01-01 00:00:00'"
                                         << "01/01/0001";
  // The fraction is cut, not rounded; rounding up would carry into the year 10000.
  QTest::newRow("timestamp, last second") << "timestamp"
                                          << "'9999-12-31 23:59:59.9999'"
                                          << "31/12/9999 23:59:59";
  // The time is shown although its seconds read zero, because half a second past midnight is not
  // midnight.
  QTest::newRow("timestamp half a second after midnight") << "timestamp"
                                                          << "'2020-05-06 00:00:00.5'"
                                                          << "06/05/2020 00:00:00";
  // Half a millisecond is lost at millisecond precision, so this one does count as midnight and
  // shows the date alone.
  QTest::newRow("timestamp under a millisecond after midnight") << "timestamp"
                                                                << "'2020-05-06 00:00:00.0005'"
                                                                << "06/05/2020";
  QTest::newRow("date") << "date"
                        << "'0987-03-04'"
                        << "04/03/0987";
  QTest::newRow("time") << "time"
                        << "'07:08:09.999'"
                        << "07:08:09";
  // Quotes and semicolons pass through as they are: no escaping for an export format happens at
  // this stage.
  QTest::newRow("varchar") << "varchar(20)"
                           << "'ñandú; \"sí\"'"
                           << "ñandú; \"sí\"";
  QTest::newRow("empty varchar") << "varchar(20)"
                                 << "''"
                                 << "";
  QTest::newRow("char") << "char(6)"
                        << "'ñu'"
                        << "ñu";
  // Each byte becomes one character, so C3 A9 gives two characters and is not decoded as the UTF-8
  // for é.
  QTest::newRow("octets") << "varchar(4) character set octets"
                          << "x'C3A9'"
                          << "Ã©";
  // Octets are padded with zero bytes, not spaces, and the padding is kept. The explicit length
  // keeps those zeros in the expected text.
  QTest::newRow("octets char") << "char(3) character set octets"
                               << "x'41'" << QString::fromLatin1("A\0\0", 3);
  QTest::newRow("character set none") << "varchar(4) character set none"
                                      << "'ñ'"
                                      << "Ã±";
  QTest::newRow("memo") << "blob sub_type text"
                        << "'línea 1' || ascii_char(10) || 'dos'"
                        << "línea 1\ndos";
}

// The export's text of every kind of column, straight from the fetched message, against what
// the field shows of its decoded value.
void FieldsTest::everyRowReadAsText() {
  QFETCH(QString, type);
  QFETCH(QString, stored);
  QFETCH(QString, text);
  ds_->Cancel();
  db_->exec("create table ONE (ID integer not null primary key, V " + type + ")");
  db_->exec("insert into ONE values (1, " + stored + ")");
  // A local dataset, so it is gone before cleanup destroys the database it uses.
  TableDataset one;
  one.SetDatabase(&db_->database());
  one.SetTransaction(&db_->transaction());
  one.SetTableName("ONE");
  one.Open();
  QStringList read;
  QCOMPARE(one.ReadAllAsText({"V"},
                             [&](const QStringList& row) {
                               // Copied out because the checks come after the callback has
                               // returned.
                               read = row;
                               return true;
                             }),
           1);
  QCOMPARE(read.at(0), text);
  // QString compares null and empty as equal, so the line above cannot tell a null column from an
  // empty string.
  QCOMPARE(read.at(0).isNull(), text.isNull());
  // EditText rather than DisplayText, since for a memo the latter gives the placeholder. Both
  // paths to the text must agree for every type listed.
  QCOMPARE(read.at(0), one.FieldByName("V").EditText());
}

QTEST_GUILESS_MAIN(FieldsTest)
#include "tst_Fields.moc"
