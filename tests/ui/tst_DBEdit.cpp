// Data-aware edits on a real record: automatic edit on the first key, the value reaching the
// record on focus-out or post (and Modified with it), and bad values that lose nothing.

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "tests/support/ScriptedDialogs.h"
#include "tests/ui/UiTestDatabase.h"
#include "toolkit/core/Exception.h"
#include "toolkit/ui/DBEdit.h"
#include "toolkit/ui/DBMemo.h"

class TestDBEdit : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    db_ = std::make_unique<UiTestDatabase>();
    db_->CreateItems(3);
    db_->Exec("update ITEMS set NOTES = 'primera' where ID = 1");
    items_ = &db_->Items();
    items_->Open();
    source_ = std::make_unique<DataSource>();
    source_->SetDataSet(items_);

    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    name_ = MakeEdit("NAME");
    amount_ = MakeEdit("AMOUNT");
    notes_ = new DBMemo(window_.get());
    notes_->SetDataSource(source_.get());
    notes_->SetDataField("NOTES");
    layout->addWidget(name_);
    layout->addWidget(amount_);
    layout->addWidget(notes_);
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }

  void cleanup() {
    window_.reset();
    source_.reset();
    db_.reset();
  }

  void showsTheCurrentRecord() {
    QCOMPARE(name_->text(), QString("N1"));
    QCOMPARE(amount_->text(), QString("10"));
    QCOMPARE(notes_->toPlainText(), QString("primera"));
    QCOMPARE(name_->maxLength(), 10);
    items_->Next();
    QCOMPARE(name_->text(), QString("N2"));
    QCOMPARE(notes_->toPlainText(), QString());
  }

  void firstKeyStartsTheEditAndFocusOutWritesTheValue() {
    Focus(name_);
    QTest::keyClick(name_, Qt::Key_End);
    QCOMPARE(items_->State(), DatasetState::Browse);  // moving the cursor changes nothing
    QTest::keyClick(name_, 'x');
    QCOMPARE(items_->State(), DatasetState::Edit);
    QCOMPARE(name_->text(), QString("N1x"));
    QVERIFY(!items_->Modified());  // typed, not yet in the record
    QCOMPARE(items_->FieldByName("NAME").Value().toString(), QString("N1"));

    QTest::keyClick(name_, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), amount_);
    QVERIFY(items_->Modified());
    QCOMPARE(items_->FieldByName("NAME").Value().toString(), QString("N1x"));
  }

  void postWritesTheValueStillBeingTyped() {
    Focus(amount_);
    amount_->selectAll();
    QTest::keyClicks(amount_, "77");
    QVERIFY(!items_->Modified());
    items_->Post();
    QCOMPARE(items_->State(), DatasetState::Browse);
    QCOMPARE(items_->FieldByName("AMOUNT").Value().toInt(), 77);
    QCOMPARE(amount_->text(), QString("77"));
    items_->Refresh();
    QCOMPARE(items_->FieldByName("AMOUNT").Value().toInt(), 77);
  }

  void memoFollowsTheSameCycle() {
    Focus(notes_);
    notes_->moveCursor(QTextCursor::End);
    QTest::keyClicks(notes_, " nota");
    QCOMPARE(items_->State(), DatasetState::Edit);
    QVERIFY(!items_->Modified());
    Focus(name_);
    QVERIFY(items_->Modified());
    items_->Post();
    items_->Refresh();
    QCOMPARE(items_->FieldByName("NOTES").EditText(), QString("primera nota"));
  }

  void keyUsedToMoveOnDoesNotEditTheMemo() {
    connect(notes_, &DBMemo::keyDown, this, [this](QKeyEvent* key) {
      if (key->key() == Qt::Key_Return) name_->setFocus(Qt::TabFocusReason);
    });
    Focus(notes_);
    QTest::keyClick(notes_, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), name_);
    QCOMPARE(notes_->toPlainText(), QString("primera"));
    QCOMPARE(items_->State(), DatasetState::Browse);
  }

  void refusedRecordRefusesTheKey_data() {
    QTest::addColumn<bool>("closeDataset");
    QTest::newRow("automatic edit off") << false;
    QTest::newRow("dataset closed") << true;
  }
  void refusedRecordRefusesTheKey() {
    QFETCH(bool, closeDataset);
    if (closeDataset)
      items_->Close();
    else
      source_->SetAutoEdit(false);
    Focus(name_);
    const QString before = name_->text();
    QTest::keyClicks(name_, "zz");
    QTest::keyClick(name_, Qt::Key_Backspace);
    QCOMPARE(name_->text(), before);
    QCOMPARE(items_->State(), closeDataset ? DatasetState::Inactive : DatasetState::Browse);
    QCOMPARE(name_->isReadOnly(), closeDataset);
  }

  void badValueOnPostKeepsTheTypedText_data() {
    QTest::addColumn<bool>("inserting");
    QTest::newRow("edit") << false;
    QTest::newRow("insert") << true;
  }
  void badValueOnPostKeepsTheTypedText() {
    QFETCH(bool, inserting);
    if (inserting) {
      items_->Insert();
      items_->FieldByName("ID").SetValue(99);
    }
    Focus(name_);
    name_->selectAll();
    QTest::keyClicks(name_, "bien");
    Focus(amount_);
    amount_->selectAll();
    QTest::keyClicks(amount_, "12a");
    QVERIFY_THROWS_EXCEPTION(Exception, items_->Post());
    QCOMPARE(items_->State(), inserting ? DatasetState::Insert : DatasetState::Edit);
    QCOMPARE(amount_->text(), QString("12a"));
    QVERIFY(amount_->HasPendingValue());
    QCOMPARE(name_->text(), QString("bien"));

    // Corrected, the same record posts.
    amount_->selectAll();
    QTest::keyClicks(amount_, "12");
    items_->Post();
    QCOMPARE(items_->FieldByName("AMOUNT").Value().toInt(), 12);
    QCOMPARE(items_->FieldByName("NAME").Value().toString(), QString("bien"));
  }

  void badValueOnFocusOutIsShownAndKeepsTheFocus() {
    ScriptedDialogs dialogs;
    Focus(amount_);
    amount_->selectAll();
    QTest::keyClicks(amount_, "abc");
    QTest::keyClick(amount_, Qt::Key_Tab);
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].icon, DialogIcon::Error);
    QVERIFY(!dialogs.messages[0].text.isEmpty());
    QCOMPARE(QApplication::focusWidget(), amount_);
    QCOMPARE(amount_->text(), QString("abc"));
    QCOMPARE(items_->State(), DatasetState::Edit);
    QVERIFY(!items_->Modified());
  }

  void cancelAndMovesShowTheRecordAgain() {
    Focus(name_);
    QTest::keyClicks(name_, "q");
    items_->Cancel();
    QCOMPARE(name_->text(), QString("N1"));
    QVERIFY(!name_->HasPendingValue());
    items_->Last();
    QCOMPARE(name_->text(), QString("N3"));
    source_->SetDataSet(nullptr);
    QCOMPARE(name_->text(), QString());
    QVERIFY(name_->isReadOnly());
  }

 private:
  DBEdit* MakeEdit(const QString& field) {
    auto* edit = new DBEdit(window_.get());
    edit->SetDataSource(source_.get());
    edit->SetDataField(field);
    return edit;
  }
  static void Focus(QWidget* widget) {
    widget->setFocus(Qt::OtherFocusReason);
    QVERIFY(widget->hasFocus());
  }

  std::unique_ptr<UiTestDatabase> db_;
  TableDataset* items_ = nullptr;
  std::unique_ptr<DataSource> source_;
  std::unique_ptr<QWidget> window_;
  DBEdit* name_ = nullptr;
  DBEdit* amount_ = nullptr;
  DBMemo* notes_ = nullptr;
};

QTEST_MAIN(TestDBEdit)
#include "tst_DBEdit.moc"
