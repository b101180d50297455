// The database file changed under the engine while attached: deleted, moved, replaced by
// another file or made read-only. A save or a delete is refused with a Spanish sentence that
// says so, the typed values stay in edit or insert state, and with the file back in place the
// same save goes through.

#include <QtTest>

#include "tests/db/DbTestSupport.h"
#include "tests/support/db/ReadOnlyFile.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/TableDataset.h"

class FileUnderTheEngineTest : public QObject {
  Q_OBJECT

 private slots:
  void writesRefused_data();
  void writesRefused();
};

namespace {

enum class Fault { Deleted, Moved, Replaced, ReadOnly };

}  // namespace

Q_DECLARE_METATYPE(Fault)

void FileUnderTheEngineTest::writesRefused_data() {
  QTest::addColumn<Fault>("fault");
  QTest::addColumn<bool>("inserting");
  QTest::addColumn<QString>("said");  // part of the sentence
  QTest::newRow("deleted, edit") << Fault::Deleted << false << "ya no está en su sitio";
  QTest::newRow("deleted, insert") << Fault::Deleted << true << "ya no está en su sitio";
  QTest::newRow("moved") << Fault::Moved << false << "ya no está en su sitio";
  QTest::newRow("replaced") << Fault::Replaced << true << "ya no está en su sitio";
  QTest::newRow("read-only, edit") << Fault::ReadOnly << false << "de solo lectura";
  QTest::newRow("read-only, insert") << Fault::ReadOnly << true << "de solo lectura";
}

void FileUnderTheEngineTest::writesRefused() {
  QFETCH(Fault, fault);
  QFETCH(bool, inserting);
  QFETCH(QString, said);
  TestDatabase db;
  CreateItems(db, 3);
  TableDataset ds;
  ds.SetDatabase(&db.database());
  ds.SetTransaction(&db.transaction());
  ds.SetTableName("ITEMS");
  int posts = 0;
  ds.AfterPost = [&](Dataset& d) {
    ++posts;
    d.GetTransaction()->CommitRetaining();
  };
  ds.AfterDelete = [](Dataset& d) { d.GetTransaction()->CommitRetaining(); };
  ds.Open();

  const QString path = db.path();
  const QString aside = path + ".aparte";
  std::unique_ptr<ReadOnlyFile> readOnly;
  switch (fault) {
    case Fault::Deleted:
      QVERIFY(QFile::remove(path));
      break;
    case Fault::Moved:
      QVERIFY(QFile::rename(path, aside));
      break;
    case Fault::Replaced:
      QVERIFY(QFile::rename(path, aside));
      QVERIFY(QFile::copy(aside, path));
      break;
    case Fault::ReadOnly:
      readOnly = std::make_unique<ReadOnlyFile>(path);
      QVERIFY(readOnly->Applied());
      break;
  }

  if (inserting) {
    ds.Insert();
    ds.FieldByName("ID").SetValue(50);
  } else {
    ds.MoveTo(1);
    ds.Edit();
  }
  ds.FieldByName("NAME").SetValue("tecleado");
  try {
    ds.Post();
    QFAIL("posted into a file that does not keep it");
  } catch (const DatabaseError& e) {
    QVERIFY2(e.message().contains(said), qPrintable(e.message()));
    QVERIFY2(e.message().contains(path), qPrintable(e.message()));
  }
  QCOMPARE(posts, 0);
  QCOMPARE(ds.State(), inserting ? DatasetState::Insert : DatasetState::Edit);
  QCOMPARE(ds.FieldByName("NAME").Value(), QVariant("tecleado"));
  ds.Cancel();
  const QVariant current = ds.FieldByName("ID").Value();
  QVERIFY_THROWS_EXCEPTION(DatabaseError, ds.Delete());
  QCOMPARE(ds.FieldByName("ID").Value(), current);

  // The same file back where it was: the same save goes through.
  if (fault == Fault::Deleted) return;
  if (readOnly) readOnly->Undo();
  if (fault != Fault::ReadOnly) {
    QFile::remove(path);
    QVERIFY(QFile::rename(aside, path));
  }
  ds.Edit();
  ds.FieldByName("NAME").SetValue("guardado");
  ds.Post();
  QCOMPARE(posts, 1);
  ds.Delete();
  QCOMPARE(db.scalar("select count(*) from ITEMS").toInt(), 2);
}

QTEST_GUILESS_MAIN(FileUnderTheEngineTest)
#include "tst_FileUnderTheEngine.moc"
