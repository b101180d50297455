// The compiled-in version table and its lookup.

#include <QTest>

#include "app/VersionInfo.h"

// Checks the lookup twice: through GetVersionInfoValue on the program's own table, and through
// VersionInfoValue on a small table built in the test. The first translation entry selects the
// block of strings, and the key is then looked up in that block. A lookup that finds nothing gives
// an empty string, not an error.
class TestVersionInfo : public QObject {
  Q_OBJECT

 private slots:
  void programTable_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("file version") << "FileVersion"
                                  << "2007.5.2.23";
    QTest::newRow("product version") << "ProductVersion"
                                     << "2007.5.2.23";
    QTest::newRow("product name") << "ProductName"
                                  << "Corvandel";
    QTest::newRow("empty value") << "LegalTradeMarks"
                                 << "";
    // Gives the same result as the empty value above, so a caller cannot tell the two apart.
    QTest::newRow("unknown key") << "Nothing"
                                 << "";
    QTest::newRow("key case matters") << "fileversion"
                                      << "";
  }

  void programTable() {
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(GetVersionInfoValue(key), expected);
  }

  void keysInOrder() {
    QCOMPARE(VersionInfoKeys.size(), 10);
    QCOMPARE(VersionInfoKeys.at(2), QStringLiteral("FileVersion"));
    QCOMPARE(VersionInfoKeys.front(), QStringLiteral("CompanyName"));
    QCOMPARE(VersionInfoKeys.back(), QStringLiteral("Comments"));
    // Tests for the entry itself, since an empty value would look like a missing key.
    for (const QString& key : VersionInfoKeys)
      QVERIFY(ProgramVersionInfo().strings.contains("\\StringFileInfo\\0C0A04E4\\" + key));
  }

  void lookupRules() {
    VersionInfoTable table;
    table.strings.insert("\\StringFileInfo\\040904B0\\A", "english");
    table.strings.insert("\\StringFileInfo\\040904B0\\Z", QString("cut") + QChar(0) + "hidden");
    table.strings.insert("\\StringFileInfo\\040904B0\\L", QString(300, QLatin1Char('x')));
    QCOMPARE(VersionInfoValue(table, "A"), QString());  // no translation entry
    // The low word comes first in the path: 0x04B00409 gives 0409 and then 04B0, hence 040904B0.
    table.translations = {0x04B00409};                  // code page 1200, language 0x0409
    QCOMPARE(VersionInfoValue(table, "A"), QStringLiteral("english"));
    QCOMPARE(VersionInfoValue(table, "Z"), QStringLiteral("cut"));
    // A value of 300 characters is cut to 261.
    QCOMPARE(VersionInfoValue(table, "L"), QString(261, QLatin1Char('x')));
    // Only the first translation entry is looked at.
    table.translations = {0x04E40C0A, 0x04B00409};
    // The first entry leads to 0C0A04E4, which the table lacks; the second would match but is not
    // tried.
    QCOMPARE(VersionInfoValue(table, "A"), QString());
  }
};

QTEST_GUILESS_MAIN(TestVersionInfo)
#include "tst_VersionInfo.moc"
