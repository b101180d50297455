// Blobs of every size come back byte for byte: empty, one byte, around the 64 KiB segment
// limit and several megabytes, written by a post and read both by the dataset and by another
// attachment.

#include <QtTest>

#include "tests/db/DbTestSupport.h"
#include "toolkit/db/TableDataset.h"

namespace {

// Bytes that differ from their neighbours, so a shifted or repeated segment shows.
QByteArray Pattern(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  quint32 state = 0x9e3779b9u;
  for (qsizetype i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    bytes[i] = char(state >> 24);
  }
  return bytes;
}

}  // namespace

class BlobSizesTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    db_ = std::make_unique<TestDatabase>();
    db_->exec("create table BLOBS (ID integer not null primary key, PIC blob sub_type 0)");
    db_->exec("insert into BLOBS (ID, PIC) values (1, x'0102')");
    ds_ = std::make_unique<TableDataset>();
    ds_->SetDatabase(&db_->database());
    ds_->SetTransaction(&db_->transaction());
    ds_->SetTableName("BLOBS");
    ds_->Open();
  }
  void cleanup() {
    ds_.reset();
    db_.reset();
  }

  void roundTrip_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("insert");
    for (qsizetype size : {0, 1, 65535, 65536, 65537, 5000000}) {
      QTest::addRow("%lld bytes, new row", qlonglong(size)) << size << true;
      QTest::addRow("%lld bytes, changed row", qlonglong(size)) << size << false;
    }
  }
  void roundTrip() {
    QFETCH(qsizetype, size);
    QFETCH(bool, insert);
    const QByteArray bytes = Pattern(size);
    const int id = insert ? 2 : 1;
    if (insert) {
      ds_->Insert();
      ds_->FieldByName("ID").SetValue(id);
    } else {
      ds_->Edit();
    }
    ds_->FieldByName("PIC").SetValue(bytes);
    ds_->Post();
    db_->transaction().CommitRetaining();
    QCOMPARE(ds_->FieldByName("PIC").Value().toByteArray(), bytes);

    // Another attachment reads what was stored, an empty blob as empty and not as null.
    const QVariant stored =
        db_->scalar(QStringLiteral("select PIC from BLOBS where ID = %1").arg(id));
    QVERIFY(stored.isValid());
    QCOMPARE(stored.toByteArray().size(), size);
    QVERIFY(stored.toByteArray() == bytes);
    QCOMPARE(
        db_->scalar(QStringLiteral("select octet_length(PIC) from BLOBS where ID = %1").arg(id))
            .toLongLong(),
        qlonglong(size));

    ds_->Close();
    ds_->Open();
    QVERIFY(ds_->Locate("ID", id));
    QVERIFY(!ds_->FieldByName("PIC").IsNull());
    QVERIFY(ds_->FieldByName("PIC").Value().toByteArray() == bytes);
  }

 private:
  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<TableDataset> ds_;
};

QTEST_GUILESS_MAIN(BlobSizesTest)
#include "tst_BlobSizes.moc"
