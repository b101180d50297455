// The data-aware memo: line breaks come back exactly as stored when the note is not edited,
// an edited note stores its breaks in the style it was read with, and a long note scrolls.

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include "tests/ui/UiTestDatabase.h"
#include "toolkit/db/Statement.h"
#include "toolkit/ui/DBEdit.h"
#include "toolkit/ui/DBMemo.h"

// Checks the memo against the bytes in the database. A test stores a note with SetNotes, opens the
// page with ShowPage, types through key events, posts and commits, then reads the column back with
// StoredNotes. SetNotes has to come first, because ShowPage opens the dataset.
class TestDBMemo : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    db_ = std::make_unique<UiTestDatabase>();
    db_->CreateItems(2);
  }
  // The controls go first because they are bound to source_, then the source lets go of the
  // dataset, and only then may the database go.
  void cleanup() {
    page_.reset();
    source_.SetDataSet(nullptr);
    db_.reset();
  }

  void uneditedNoteKeepsItsBreaks_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("CR LF") << "uno\r\ndos\r\n\r\ntres\r\n";
    QTest::newRow("LF") << "uno\ndos\n\ntres\n";
    // QTextDocument's plain text turns a non-breaking space into an ordinary one and keeps no CR,
    // so a note written back from the editor would differ from this one.
    QTest::newRow("mixed, with a non-breaking space") << QString("uno\r\ndos\ntres\u00a0cuatro");
  }
  void uneditedNoteKeepsItsBreaks() {
    QFETCH(QString, stored);
    SetNotes(1, stored);
    ShowPage();
    // CR LF counts as one break: the first note has four of them and so five blocks, the empty
    // last one included.
    QCOMPARE(memo_->blockCount(), stored.count('\n') + 1);
    // Through the memo without typing, then a change elsewhere in the record is saved.
    memo_->setFocus(Qt::TabFocusReason);
    QTest::keyClick(memo_, Qt::Key_End, Qt::ControlModifier);
    // Tab must move on to the name field instead of typing a tab into the note.
    QTest::keyClick(memo_, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), name_);
    // Changing NAME gives Post something to write, which is when an untouched note could be
    // rewritten by mistake.
    QTest::keyClicks(name_, "Z");
    QTest::keyClick(name_, Qt::Key_Tab);
    QCOMPARE(db_->Items().State(), DatasetState::Edit);
    db_->Items().Post();
    db_->fixture().transaction().CommitRetaining();
    QCOMPARE(StoredNotes(1), stored.toUtf8());
  }

  void editedNoteStoresBreaksInItsStyle_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("CR LF") << "uno\r\ndos" << QByteArray("uno\r\ndos\r\ntres\r\ncuatro");
    QTest::newRow("LF") << "uno\ndos" << QByteArray("uno\ndos\ntres\ncuatro");
    // With no note there is no style to follow and plain LF is used. The text starts with a break
    // because Enter is the first key typed.
    QTest::newRow("new note") << QString() << QByteArray("\ntres\ncuatro");
  }
  void editedNoteStoresBreaksInItsStyle() {
    QFETCH(QString, stored);
    QFETCH(QByteArray, saved);
    SetNotes(1, stored);
    ShowPage();
    memo_->setFocus(Qt::TabFocusReason);
    QTest::keyClick(memo_, Qt::Key_End, Qt::ControlModifier);
    // Enter types a paragraph break, Shift+Enter a line break: both are line breaks.
    QTest::keyClick(memo_, Qt::Key_Return);
    QTest::keyClicks(memo_, "tres");
    QTest::keyClick(memo_, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(memo_, "cuatro");
    QTest::keyClick(memo_, Qt::Key_Tab);
    QVERIFY(db_->Items().Modified());
    db_->Items().Post();
    db_->fixture().transaction().CommitRetaining();
    QCOMPARE(StoredNotes(1), saved);
    // The editor itself shows LF in every case; the CR is added only to what is stored.
    QCOMPARE(memo_->toPlainText(), QString::fromUtf8(saved).replace("\r\n", "\n"));
  }

  void longNoteScrolls() {
    QStringList lines;
    // Sixty lines cannot fit in a memo 89 pixels high, so the scroll bar must appear.
    for (int i = 1; i <= 60; ++i) lines << QStringLiteral("Línea %1 de una nota larga").arg(i);
    SetNotes(1, lines.join("\r\n"));
    ShowPage();
    QScrollBar* bar = memo_->verticalScrollBar();
    QVERIFY(bar->isVisible());
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    memo_->setFocus(Qt::TabFocusReason);
    QTest::keyClick(memo_, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(bar->value() > 0);
    QVERIFY(memo_->viewport()->rect().contains(memo_->cursorRect()));
    QCOMPARE(memo_->textCursor().block().text(), lines.last());
  }

 private:
  void SetNotes(int id, const QString& text) {
    Transaction& transaction = db_->fixture().transaction();
    transaction.EnsureStarted();
    {
      // The inner block ends the statement's life before the transaction is committed.
      Statement update(db_->fixture().database(), transaction,
                       QStringLiteral("update ITEMS set NOTES = ? where ID = ?"));
      // A null string is stored as SQL null and an empty one as an empty note; the "new note" row
      // relies on this.
      update.SetParam(0, text.isNull() ? QVariant() : QVariant(text));
      update.SetParam(1, id);
      update.Execute();
    }
    transaction.Commit();
  }
  QByteArray StoredNotes(int id) {
    return db_->fixture()
        .scalar(QStringLiteral("select NOTES from ITEMS where ID = %1").arg(id))
        .toString()
        .toUtf8();
  }
  // The memo at the record page's size and an edit after it, on row 1.
  void ShowPage() {
    db_->Items().Open();
    source_.SetDataSet(&db_->Items());
    page_ = std::make_unique<QWidget>();
    // Owned by page_, as is the edit, so both pointers are valid only until cleanup resets the
    // page.
    memo_ = new DBMemo(page_.get());
    memo_->SetDataSource(&source_);
    memo_->SetDataField("NOTES");
    memo_->setGeometry(10, 10, 185, 89);
    // Created after the memo, which puts it next in Qt's default tab order; the Tab checks depend
    // on that.
    name_ = new DBEdit(page_.get());
    name_->SetDataSource(&source_);
    name_->SetDataField("NAME");
    name_->setGeometry(10, 110, 100, 21);
    page_->resize(220, 150);
    page_->show();
    page_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page_.get()));
  }

  std::unique_ptr<UiTestDatabase> db_;
  DataSource source_;
  std::unique_ptr<QWidget> page_;
  DBMemo* memo_ = nullptr;
  DBEdit* name_ = nullptr;
};

QTEST_MAIN(TestDBMemo)
#include "tst_DBMemo.moc"
