// Data-aware edits on a real record: automatic edit on the first key, the value reaching the
// record on focus-out or post (and Modified with it), and bad values that lose nothing.

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <limits>

#include "tests/support/ScriptedDialogs.h"
#include "tests/ui/UiTestDatabase.h"
#include "toolkit/core/Exception.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/ui/DBEdit.h"
#include "toolkit/ui/DBMemo.h"

// The edits and the memo share one DataSource, so what each of them writes lands in the same
// record. The tests follow a value through its stages: pending in the control, then in the record
// (Modified), then posted. Tests on other column types build a KindsForm, with its own table and
// window, in the same database.
class TestDBEdit : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each test function, and again for each data row, so no test sees the
  // changes of another.
  void init() {
    db_ = std::make_unique<UiTestDatabase>();
    db_->CreateItems(3);
    // Done before Open so that the dataset reads the text. Rows 2 and 3 keep a null NOTES, which
    // showsTheCurrentRecord expects to appear as an empty memo.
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
    // Focus and key handling need an active window. If the wait fails here, Qt Test skips the test
    // function.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }

  void cleanup() {
    // The reverse of init: the controls point at the source, and the source at the dataset that
    // db_ owns, so each goes before what it uses.
    window_.reset();
    source_.reset();
    db_.reset();
  }

  void showsTheCurrentRecord() {
    QCOMPARE(name_->text(), QString("N1"));
    QCOMPARE(amount_->text(), QString("10"));
    QCOMPARE(notes_->toPlainText(), QString("primera"));
    items_->Next();
    QCOMPARE(name_->text(), QString("N2"));
    QCOMPARE(notes_->toPlainText(), QString());
  }

  void firstKeyStartsTheEditAndFocusOutWritesTheValue() {
    Focus(name_);
    // Puts the cursor after "N1", so that the x typed next gives "N1x".
    QTest::keyClick(name_, Qt::Key_End);
    QCOMPARE(items_->State(), DatasetState::Browse);  // moving the cursor changes nothing
    QTest::keyClick(name_, 'x');
    QCOMPARE(items_->State(), DatasetState::Edit);
    QCOMPARE(name_->text(), QString("N1x"));
    QVERIFY(!items_->Modified());  // typed, not yet in the record
    QCOMPARE(items_->FieldByName("NAME").Value().toString(), QString("N1"));

    // Tab reaches amount_ because it was created right after name_ in the same window, and Qt's
    // default tab order is the order of creation.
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
    // The focus is still in amount_, so no focus-out has delivered the 77: Post itself has to
    // collect it from the edit.
    items_->Post();
    QCOMPARE(items_->State(), DatasetState::Browse);
    QCOMPARE(items_->FieldByName("AMOUNT").Value().toInt(), 77);
    QCOMPARE(amount_->text(), QString("77"));
    // The value must hold after a refresh too, not just in the record as it was posted.
    items_->Refresh();
    QCOMPARE(items_->FieldByName("AMOUNT").Value().toInt(), 77);
  }

  void memoFollowsTheSameCycle() {
    Focus(notes_);
    // The typed text has to follow what is there: "primera" and " nota" give "primera nota".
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
    // The handler moves the focus away while the Return is still being delivered. The memo must
    // then neither add a line nor start an edit. The connection ends with notes_, which cleanup
    // destroys with the window.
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
    // Two ways for a record to refuse an edit: the dataset is open but may not enter Edit by
    // itself, or there is no open dataset at all.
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
    // Read after the close, so the comparison is with what the edit shows at that moment and not
    // with "N1".
    const QString before = name_->text();
    QTest::keyClicks(name_, "zz");
    // Backspace removes text instead of adding it, so it is checked apart from the typed letters.
    QTest::keyClick(name_, Qt::Key_Backspace);
    QCOMPARE(name_->text(), before);
    QCOMPARE(items_->State(), closeDataset ? DatasetState::Inactive : DatasetState::Browse);
    // Only the closed dataset makes the edit read-only. With automatic edit off the keys are
    // refused although isReadOnly() is false.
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
      // ID is the not null key and no control on the form fills it. 99 is free, as the table holds
      // 1 to 3, so the corrected record can post at the end.
      items_->FieldByName("ID").SetValue(99);
    }
    Focus(name_);
    name_->selectAll();
    QTest::keyClicks(name_, "bien");
    // Leaving name_ writes "bien" to the record, so the only value still pending at the Post is
    // the bad amount.
    Focus(amount_);
    amount_->selectAll();
    QTest::keyClicks(amount_, "12a");
    // The failed Post must leave the dataset in the state it had, the bad text still pending in
    // its edit and the good name untouched, so that the user can correct one field and post again.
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
    // Exists before the Tab so that the error message lands in dialogs.messages, where it is
    // counted.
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
    // Typing started the edit, but the text could not be turned into a value, so nothing was
    // written to the record.
    QVERIFY(!items_->Modified());
  }

  // What a user types into an edit of each kind of column, and what is stored (read back by
  // another attachment after the commit) or refused with the field's error.
  void typedValues_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored");  // invalid: refused
    QTest::addColumn<QString>("shown");    // after the write; for a refusal, the error
    // A default QVariant is invalid, and typedValues takes the refusal branch on exactly that.
    const QVariant refused;
    auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
    // A point groups thousands and a comma starts the decimals. The grouping is accepted when
    // typed but not shown again: "1.000" becomes 1000 and reads "1000".
    row("grouped integer") << "N"
                           << "1.000" << QVariant(1000) << "1000";
    row("grouped double") << "D"
                          << "41.200" << QVariant(41200.0) << "41200";
    row("grouped with decimals") << "D"
                                 << "31.000,75" << QVariant(31000.75) << "31000,75";
    row("decimal comma") << "D"
                         << "1,5" << QVariant(1.5) << "1,5";
    // The whole part may be left out, even after a sign; the text shown afterwards has the zero.
    row("bare decimals") << "D"
                         << "-,25" << QVariant(-0.25) << "-0,25";
    // A point counts only as a grouping mark, so "1.5" is refused instead of being read as 1.5 or
    // as 15.
    row("point not followed by three digits")
        << "D"
        << "1.5" << refused << "El valor '1.5' no es un número válido para el campo D.";
    row("group of four") << "D"
                         << "1.0000" << refused
                         << "El valor '1.0000' no es un número válido para el campo D.";
    // The digits after the point are a proper group of three, but the group before it has four,
    // where at most three can stand.
    row("leading group too long") << "D"
                                  << "1000.000" << refused
                                  << "El valor '1000.000' no es un número válido para el campo D.";
    row("two commas") << "D"
                      << "1,2,3" << refused
                      << "El valor '1,2,3' no es un número válido para el campo D.";
    row("exponent") << "D"
                    << "1e5" << refused << "El valor '1e5' no es un número válido para el campo D.";
    // Decimals are allowed in an integer column as long as the value is whole: "12,0" is 12, while
    // "1,5" in the next row but one is refused and not rounded.
    row("whole number with zero decimals") << "N"
                                           << "12,0" << QVariant(12) << "12";
    row("fraction in integer") << "N"
                               << "1,5" << refused
                               << "El valor '1,5' no es un número válido para el campo N.";
    // Written as a subtraction because 2147483648 does not fit a 32-bit int: the plain literal
    // with a minus sign would have a wider type, and the QVariant would not hold an int.
    row("smallest integer") << "N"
                            << "-2.147.483.648" << QVariant(-2147483647 - 1) << "-2147483648";
    // One more than the largest integer, 2147483647. The text is a valid number, so the error
    // speaks of the range and not of the format.
    row("integer overflow")
        << "N"
        << "2.147.483.648" << refused
        << "El valor '2.147.483.648' está fuera del rango permitido para el campo N.";
    row("smallint overflow") << "SI"
                             << "32768" << refused
                             << "El valor '32768' está fuera del rango permitido para el campo SI.";
    // A double cannot hold this number exactly and would round it to 9223372036854775808, so the
    // row also shows that no digit is lost on the way.
    row("largest bigint") << "BI"
                          << "9.223.372.036.854.775.807"
                          << QVariant(std::numeric_limits<qlonglong>::max())
                          << "9223372036854775807";
    row("bigint overflow")
        << "BI"
        << "9223372036854775808" << refused
        << "El valor '9223372036854775808' está fuera del rango permitido para el campo BI.";
    row("numeric within its scale") << "M"
                                    << "1.234,35" << QVariant(1234.35) << "1234,35";
    // M is numeric(9,2): three decimals are refused with the limit named, not rounded to 2,35 or
    // cut to 2,34.
    row("numeric beyond its scale")
        << "M"
        << "2,345" << refused
        << "El valor '2,345' tiene más decimales de los que admite el campo M (máximo 2)";
    // The day comes first, so 5/6 is the fifth of June. The date is shown with two-digit day and
    // month and with slashes, whichever separator was typed.
    row("date with slashes") << "DT"
                             << "5/6/2007" << QVariant(QDate(2007, 6, 5)) << "05/06/2007";
    row("date with dashes") << "DT"
                            << "5-6-2007" << QVariant(QDate(2007, 6, 5)) << "05/06/2007";
    row("date with points") << "DT"
                            << "05.06.2007" << QVariant(QDate(2007, 6, 5)) << "05/06/2007";
    // This row and the next fix the edge of the two-digit years: 49 is 2049 and 50 is 1950.
    row("two-digit year 49") << "DT"
                             << "1/2/49" << QVariant(QDate(2049, 2, 1)) << "01/02/2049";
    row("two-digit year 50") << "DT"
                             << "1/2/50" << QVariant(QDate(1950, 2, 1)) << "01/02/1950";
    // Each separator is fine by itself, but one date has to use the same one twice.
    row("mixed separators") << "DT"
                            << "5/6-2007" << refused
                            << "'5/6-2007' no es una fecha válida para el campo DT.";
    row("three-digit year") << "DT"
                            << "5/6/207" << refused
                            << "'5/6/207' no es una fecha válida para el campo DT.";
    // 2023 is not a leap year, so the date is refused instead of rolling over to the first of
    // March.
    row("no such day") << "DT"
                       << "29.2.2023" << refused
                       << "'29.2.2023' no es una fecha válida para el campo DT.";
    // Seconds left out count as zero, and the shown text spells them out.
    row("timestamp with time") << "TS"
                               << "5.6.2007 9:05"
                               << QVariant(QDateTime(QDate(2007, 6, 5), QTime(9, 5)))
                               << "05/06/2007 09:05:00";
  }
  void typedValues() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    ScriptedDialogs dialogs;
    KindsForm form(*db_, field);
    Focus(form.edit);
    // Row 1 of KINDS has nothing but its ID, so the edit starts empty and the typed text is its
    // whole content.
    QTest::keyClicks(form.edit, typed);
    QTest::keyClick(form.edit, Qt::Key_Tab);
    // A refusal happens on leaving the edit: one message, the focus back in the edit, the text as
    // typed and the record unmodified. There is nothing to post after that.
    if (!stored.isValid()) {
      QCOMPARE(dialogs.messages.size(), 1);
      QCOMPARE(dialogs.messages[0].text, shown);
      QCOMPARE(QApplication::focusWidget(), form.edit);
      QCOMPARE(form.edit->text(), typed);
      QVERIFY(!form.kinds.Modified());
      return;
    }
    QCOMPARE(dialogs.messages.size(), 0);
    QCOMPARE(form.edit->text(), shown);
    form.kinds.Post();
    // The commit lets the other attachment see the row. Retaining keeps the transaction's context,
    // and the dataset goes on being used for the second half of the test.
    db_->fixture().transaction().CommitRetaining();
    QCOMPARE(db_->fixture().scalar("select " + field + " from KINDS where ID = 1"), stored);
    // The value as shown types back to the same value.
    form.edit->setFocus(Qt::OtherFocusReason);
    // Selected so that the typing replaces the text. For "41.200" the edit shows "41200", and
    // typing that must give 41200 again.
    form.edit->selectAll();
    QTest::keyClicks(form.edit, shown);
    QTest::keyClick(form.edit, Qt::Key_Tab);
    // Checked in the record without another Post, since leaving the edit has already written the
    // value there.
    QCOMPARE(form.kinds.FieldByName(field).Value(), stored);
  }

  // Text that reaches a one-line edit is one line; text of any length is taken and refused,
  // whole, when it is longer than its column (in characters of the column's character set).
  void textReachingTheEdit_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");  // empty: refused with the error below
    QTest::addColumn<QString>("error");
    // A line break turns into one space. In the next row the CR LF pair also gives a single space,
    // not two, and so does the tab.
    QTest::newRow("pasted lines") << "S" << true << "Linea uno\nLinea dos"
                                  << "Linea uno Linea dos"
                                  << "";
    QTest::newRow("pasted CR LF and tab") << "S" << true << "uno\r\ndos\ttres"
                                          << "uno dos tres"
                                          << "";
    // Other control characters are dropped without a space in their place. The literal is split in
    // two because b is a hexadecimal digit and would otherwise be taken into the \x01 escape.
    QTest::newRow("pasted control characters") << "S" << true
                                               << "a\x01"
                                                  "b\x7f\x1b"
                                               << "ab"
                                               << "";
    // The name has 17 characters and L takes 15. The edit lets all 17 in, and the refusal comes on
    // leaving it.
    QTest::newRow("typed too long")
        << "L" << false << "Maximiliano Jesús"
        << ""
        << "El texto es demasiado largo para el campo L (máximo 15 caracteres)";
    QTest::newRow("pasted too long")
        << "L" << true << "Maximiliano Jesús"
        << ""
        << "El texto es demasiado largo para el campo L (máximo 15 caracteres)";
    // Exactly 15 characters, but 19 bytes in UTF-8 because of its four accented letters. Counting
    // bytes would refuse it.
    QTest::newRow("as long as the column, in characters") << "L" << false << "Ñuñoa Peñalolén"
                                                          << "Ñuñoa Peñalolén"
                                                          << "";
  }
  void textReachingTheEdit() {
    QFETCH(QString, field);
    QFETCH(bool, paste);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(QString, error);
    ScriptedDialogs dialogs;
    KindsForm form(*db_, field);
    Focus(form.edit);
    if (paste) {
      QGuiApplication::clipboard()->setText(text);
      QTest::keyClick(form.edit, Qt::Key_V, Qt::ControlModifier);
    } else {
      Type(form.edit, text);
    }
    QTest::keyClick(form.edit, Qt::Key_Tab);
    if (!error.isEmpty()) {
      QCOMPARE(dialogs.messages.size(), 1);
      QCOMPARE(dialogs.messages[0].text, error);
      QCOMPARE(QApplication::focusWidget(), form.edit);
      // The refused text stays whole, not cut to the length of the column, so the user can shorten
      // it.
      QCOMPARE(form.edit->text(), text);
      QCOMPARE(form.kinds.State(), DatasetState::Edit);
      return;
    }
    QCOMPARE(dialogs.messages.size(), 0);
    QCOMPARE(form.edit->text(), stored);
    form.kinds.Post();
    db_->fixture().transaction().CommitRetaining();
    QCOMPARE(db_->fixture().scalar("select " + field + " from KINDS where ID = 1"),
             QVariant(stored));
  }

  // The engine refuses characters that the column's character set has no code for; the user
  // is told that, not that the text is too long.
  void unrepresentableCharactersAreNamed() {
    ScriptedDialogs dialogs;
    KindsForm form(*db_, "L");
    Focus(form.edit);
    // Only 7 characters, well within the 15 of L, but ISO8859_1 has neither the omega nor the
    // emoji.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("Ωmega 😀"));
    QTest::keyClick(form.edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(form.edit, Qt::Key_Tab);
    // Leaving the edit raises no error, since the length is fine; the refusal comes from the
    // engine on Post.
    QCOMPARE(dialogs.messages.size(), 0);
    try {
      form.kinds.Post();
      // Reached only if Post did not throw; QFAIL then fails the test and returns.
      QFAIL("posted");
    } catch (const DatabaseError& e) {
      QCOMPARE(e.message(),
               QString("Un texto contiene caracteres que el juego de caracteres de su columna no "
                       "admite"));
      // The message is for the user, while the details keep the engine's own words.
      QVERIFY2(e.details().contains("transliterate"), qPrintable(e.details()));
    }
    QCOMPARE(form.kinds.State(), DatasetState::Edit);
    QCOMPARE(form.edit->text(), QString::fromUtf8("Ωmega 😀"));
  }

  void valueIsShownFromItsStart() {
    KindsForm form(*db_, "S");
    // Too narrow for the 26 characters of the text, so a cursor left at the end would scroll its
    // beginning out of sight.
    form.edit->setFixedWidth(60);
    // The edit must not have the focus while the record changes, as the test is about a value that
    // is only displayed. Next then moves to the row with ID 2.
    Focus(form.other);
    form.kinds.Next();
    QCOMPARE(form.edit->text(), QString("Sierra Morena de Andalucía"));
    QCOMPARE(form.edit->cursorPosition(), 0);
  }

  // A column without character set holds bytes: each one is shown as one character and an
  // edit writes every byte back as it was.
  void untypedTextKeepsItsBytes() {
    db_->Exec(
        "create table RAW (ID integer not null primary key, U varchar(10) character set NONE)");
    // The last two bytes, E9 and FF, are not valid UTF-8, so reading the column as UTF-8 would
    // lose them. Taken one character per byte they survive.
    db_->Exec("insert into RAW values (1, x'4F6CE9FF')");
    TableDataset raw;
    raw.SetDatabase(&db_->fixture().database());
    raw.SetTransaction(&db_->fixture().transaction());
    raw.SetTableName("RAW");
    raw.Open();
    DataSource source;
    source.SetDataSet(&raw);
    DBEdit* edit = MakeEdit("U");
    edit->SetDataSource(&source);
    // The window is already visible, and a child added to a visible parent stays hidden until it
    // is shown. A hidden edit could not take the focus.
    edit->show();
    QCOMPARE(edit->text(), QString::fromLatin1("Ol\xe9\xff"));
    Focus(edit);
    edit->end(false);
    QTest::keyClicks(edit, "!");
    // Leaving the edit writes its text to the field of raw, which the Post then sends.
    Focus(name_);
    raw.Post();
    db_->fixture().transaction().CommitRetaining();
    // The cast to octets returns the stored bytes without any conversion, so the four old bytes
    // and the new "!" are compared as they are.
    QCOMPARE(db_->fixture().scalar("select cast(U as varchar(10) character set octets) from RAW"),
             QVariant(QByteArray("Ol\xe9\xff!")));
  }

  void cancelAndMovesShowTheRecordAgain() {
    Focus(name_);
    QTest::keyClicks(name_, "q");
    // The edit still has the focus and a typed q. Cancel must discard that text as well, or a
    // later focus-out would write it into the record.
    items_->Cancel();
    QCOMPARE(name_->text(), QString("N1"));
    QVERIFY(!name_->HasPendingValue());
    items_->Last();
    QCOMPARE(name_->text(), QString("N3"));
    // Without a dataset the edit has no record to show or change, so it goes empty and read-only.
    source_->SetDataSet(nullptr);
    QCOMPARE(name_->text(), QString());
    QVERIFY(name_->isReadOnly());
  }

 private:
  // One edit on a column of the KINDS table (one empty row), and a second control to leave to.
  struct KindsForm {
    // Creates the table each time, so a test can build only one form on its database.
    KindsForm(UiTestDatabase& db, const QString& field) {
      db.Exec(
          "create table KINDS (ID integer not null primary key, SI smallint, N integer, "
          "BI bigint, D double precision, M numeric(9,2), DT date, TS timestamp, "
          "S varchar(30), L varchar(15) character set ISO8859_1)");
      db.Exec("insert into KINDS (ID) values (1)");
      // A second record with a long text, for the test that moves to it; the dataset opens on row
      // 1.
      db.Exec("insert into KINDS (ID, S) values (2, 'Sierra Morena de Andalucía')");
      kinds.SetDatabase(&db.fixture().database());
      kinds.SetTransaction(&db.fixture().transaction());
      kinds.SetTableName("KINDS");
      kinds.Open();
      source.SetDataSet(&kinds);
      auto* layout = new QVBoxLayout(&window);
      edit = new DBEdit(&window);
      edit->SetDataSource(&source);
      edit->SetDataField(field);
      layout->addWidget(edit);
      other = new QLineEdit(&window);
      layout->addWidget(other);
      window.show();
      window.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    // Members are destroyed from the last to the first, so the window and its edit go before the
    // source, and the source before the dataset.
    TableDataset kinds;
    DataSource source;
    QWidget window;
    DBEdit* edit = nullptr;
    QLineEdit* other = nullptr;
  };

  // The window owns the edit. The caller may still give it another source, as
  // untypedTextKeepsItsBytes does.
  DBEdit* MakeEdit(const QString& field) {
    auto* edit = new DBEdit(window_.get());
    edit->SetDataSource(source_.get());
    edit->SetDataField(field);
    return edit;
  }
  // Key by key, as a keyboard with those letters would send them.
  static void Type(QWidget* widget, const QString& text) {
    // A QChar is one UTF-16 unit, so a character outside the basic plane, such as an emoji, would
    // arrive as two separate keys.
    for (QChar ch : text)
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
  // hasFocus() is true at once only in an active window, which is why init and KindsForm wait for
  // the activation first.
  static void Focus(QWidget* widget) {
    widget->setFocus(Qt::OtherFocusReason);
    QVERIFY(widget->hasFocus());
  }

  std::unique_ptr<UiTestDatabase> db_;
  // Belongs to db_ and is valid only while db_ lives; the three control pointers below belong to
  // window_ in the same way.
  TableDataset* items_ = nullptr;
  std::unique_ptr<DataSource> source_;
  std::unique_ptr<QWidget> window_;
  DBEdit* name_ = nullptr;
  DBEdit* amount_ = nullptr;
  DBMemo* notes_ = nullptr;
};

// Creates the QApplication and runs the private slots. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDBEdit)
#include "tst_DBEdit.moc"
