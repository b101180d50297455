// The edit cycle of a dataset: states, the Modified flag and what observers are told; and its
// field objects across a close and an open.

#include <QtTest>
#include <map>

#include "tests/db/DbTestSupport.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/TableDataset.h"

// Drives a table dataset over a small ITEMS table through its edit cycle and compares its state,
// its Modified flag and the events its observers receive with fixed expectations. Each test builds
// its own Fixture, so no rows, log or transaction pass from one test to the next. The table-driven
// test replays setup steps through Step, clears the log, runs one more step and checks what that
// step alone caused. The other tests call the dataset directly where a step word is not enough:
// writing from inside an event, nested disabling, failed posts and field pointers kept across a
// reopen.
class DatasetTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test pairs a slot with its _data slot by name, so the two must be renamed together.
  void operations_data();
  void operations();
  void editOnEmptyDatasetInserts();
  void movingSettlesAPendingEdit();
  void controlsWriteBackBeforePost();
  void disabledControlsGetOneChange();
  void closeDiscardsPendingEdit();
  void callbacksRunOnlyAfterSuccessfulWrites();
  void fieldsSurviveAReopen_data();
  void fieldsSurviveAReopen();
};

namespace {

// Runs one step: "open", "edit", "set NAME=value", "post", "cancel", "insert", "delete",
// "first", "next", "prior", "last", "refresh".
void Step(Dataset& ds, const QString& step) {
  // An unknown word ends in QFAIL, which marks the test failed but returns only from this
  // function; the caller goes on with its next step.
  if (step == "open")
    ds.Open();
  else if (step == "edit")
    ds.Edit();
  else if (step.startsWith("set ")) {
    // "set NAME=Item 1" leaves "NAME=Item 1": the first '=' is at 4, so the field is NAME and the
    // text is "Item 1". Later '=' signs and spaces belong to the value.
    const QString assignment = step.mid(4);
    const qsizetype eq = assignment.indexOf('=');
    ds.FieldByName(assignment.left(eq)).SetText(assignment.mid(eq + 1));
  } else if (step == "post")
    ds.Post();
  else if (step == "cancel")
    ds.Cancel();
  else if (step == "insert")
    ds.Insert();
  else if (step == "delete")
    ds.Delete();
  else if (step == "first")
    ds.First();
  else if (step == "next")
    ds.Next();
  else if (step == "prior")
    ds.Prior();
  else if (step == "last")
    ds.Last();
  else if (step == "refresh")
    ds.Refresh();
  else
    QFAIL(qPrintable("unknown step " + step));
}

struct Fixture {
  // Declared before items, which is given the addresses of its database and transaction: members
  // are destroyed in reverse order, so db outlives items.
  TestDatabase db;
  TableDataset items;
  EventLog log;
  // The expected row numbers rest on these three rows: Last, for instance, must end on row 2.
  explicit Fixture(int rows = 3) {
    CreateItems(db, rows);
    items.SetDatabase(&db.database());
    items.SetTransaction(&db.transaction());
    items.SetTableName("ITEMS");
    // Observing starts before any Open, so the events of the opening itself are logged too.
    items.AddObserver(&log);
  }
};

}  // namespace

void DatasetTest::operations_data() {
  QTest::addColumn<QStringList>("setup");
  QTest::addColumn<QString>("step");
  QTest::addColumn<int>("state");
  QTest::addColumn<bool>("modified");
  // Only the events of the tested step, in the order they are told; those of the setup are cleared
  // first.
  QTest::addColumn<QStringList>("events");
  const int browse = int(DatasetState::Browse), edit = int(DatasetState::Edit),
            insert = int(DatasetState::Insert), inactive = int(DatasetState::Inactive);

  QTest::newRow("open") << QStringList{} << "open" << browse << false
                        << QStringList{"StateChange", "ActiveChange", "DataSetChange"};
  QTest::newRow("edit") << QStringList{"open"} << "edit" << edit << false
                        << QStringList{"StateChange"};
  QTest::newRow("edit again") << QStringList{"open", "edit"} << "edit" << edit << false
                              << QStringList{};
  QTest::newRow("set value") << QStringList{"open", "edit"} << "set NAME=Zeta" << edit << true
                             << QStringList{"FieldChange:NAME"};
  // The value stays, but the record becomes modified: that is news.
  QTest::newRow("set same value") << QStringList{"open", "edit"} << "set NAME=Item 1" << edit
                                  << true << QStringList{"FieldChange:NAME"};
  // With neither the value nor the Modified flag changing, observers hear nothing.
  QTest::newRow("set same value, already modified")
      << QStringList{"open", "edit", "set NAME=Zeta"} << "set NAME=Zeta" << edit << true
      << QStringList{};
  // UpdateRecord comes first, while the record is still being edited, so that controls can hand
  // over their text; the state changes only after that.
  QTest::newRow("post edit") << QStringList{"open", "edit", "set NAME=Zeta"} << "post" << browse
                             << false << QStringList{"UpdateRecord", "StateChange", "RecordChange"};
  // Unlike a post, a cancel does not ask the controls for their text: there is no UpdateRecord.
  QTest::newRow("cancel edit") << QStringList{"open", "edit", "set NAME=Zeta"} << "cancel" << browse
                               << false << QStringList{"StateChange", "RecordChange"};
  QTest::newRow("insert") << QStringList{"open"} << "insert" << insert << false
                          << QStringList{"RowInserted:0", "StateChange", "RecordChange"};
  // The inserted row goes away and another record becomes current, hence a Scroll where a
  // cancelled edit tells RecordChange.
  QTest::newRow("cancel insert") << QStringList{"open", "insert"} << "cancel" << browse << false
                                 << QStringList{"RowRemoved:0", "StateChange", "Scroll:0"};
  QTest::newRow("post insert") << QStringList{"open", "insert", "set ID=10", "set NAME=N"} << "post"
                               << browse << false
                               << QStringList{"UpdateRecord", "StateChange", "RecordChange"};
  // An open holds just one row. "1+1" is one row added at index 1; Last on the same three rows
  // gives "1+2", rows 1 and 2.
  QTest::newRow("next fetches") << QStringList{"open"} << "next" << browse << false
                                << QStringList{"RowsFetched:1+1", "Scroll:1"};
  QTest::newRow("next posts edit")
      << QStringList{"open", "edit", "set NAME=Zeta"} << "next" << browse << false
      << QStringList{"UpdateRecord", "StateChange", "RecordChange", "RowsFetched:1+1", "Scroll:1"};
  // Nothing was set, so the move cancels the edit: the same events as when it posts, less
  // UpdateRecord.
  QTest::newRow("next cancels unmodified edit")
      << QStringList{"open", "edit"} << "next" << browse << false
      << QStringList{"StateChange", "RecordChange", "RowsFetched:1+1", "Scroll:1"};
  QTest::newRow("first on first row")
      << QStringList{"open"} << "first" << browse << false << QStringList{};
  QTest::newRow("prior on first row")
      << QStringList{"open"} << "prior" << browse << false << QStringList{};
  QTest::newRow("last") << QStringList{"open"} << "last" << browse << false
                        << QStringList{"RowsFetched:1+2", "Scroll:2"};
  // The only held row is removed, so the next one is fetched into place 0 ("0+1") and becomes
  // current.
  QTest::newRow("delete") << QStringList{"open"} << "delete" << browse << false
                          << QStringList{"RowRemoved:0", "RowsFetched:0+1", "Scroll:0"};
  // The pending row was never written, so deleting it is the same as cancelling the insert, event
  // for event.
  QTest::newRow("delete in insert cancels")
      << QStringList{"open", "insert"} << "delete" << browse << false
      << QStringList{"RowRemoved:0", "StateChange", "Scroll:0"};
  QTest::newRow("refresh") << QStringList{"open"} << "refresh" << browse << false
                           << QStringList{"DataSetChange"};
  QTest::newRow("refresh posts edit")
      << QStringList{"open", "edit", "set NAME=Zeta"} << "refresh" << browse << false
      << QStringList{"UpdateRecord", "StateChange", "RecordChange", "DataSetChange"};
  Q_UNUSED(inactive);
}

void DatasetTest::operations() {
  QFETCH(QStringList, setup);
  QFETCH(QString, step);
  QFETCH(int, state);
  QFETCH(bool, modified);
  QFETCH(QStringList, events);

  Fixture f;
  for (const QString& s : setup) Step(f.items, s);
  // Without this the events of the setup would be counted as the step's own.
  f.log.events.clear();
  Step(f.items, step);
  QCOMPARE(int(f.items.State()), state);
  QCOMPARE(f.items.Modified(), modified);
  QCOMPARE(f.log.events, events);
}

void DatasetTest::editOnEmptyDatasetInserts() {
  Fixture f(0);
  f.items.Open();
  QVERIFY(f.items.IsEmpty());
  QVERIFY(f.items.Bof() && f.items.Eof());
  // With no rows there is no current row: RecNo is -1, and Bof and Eof hold at once.
  QCOMPARE(f.items.RecNo(), -1);
  f.items.Edit();
  QCOMPARE(f.items.State(), DatasetState::Insert);
  // The pending row already counts as a row, and the post below keeps it as the same one, so the
  // count stays at 1.
  QCOMPARE(f.items.RowCount(), 1);
  f.items.FieldByName("ID").SetValue(1);
  f.items.Post();
  QCOMPARE(f.items.RowCount(), 1);
  QCOMPARE(f.items.FieldByName("ID").Value(), QVariant(1));
}

void DatasetTest::movingSettlesAPendingEdit() {
  Fixture f;
  f.items.Open();
  f.items.Edit();
  f.items.FieldByName("NAME").SetValue("Cambiado");
  f.items.Last();  // posts before moving
  QCOMPARE(f.items.State(), DatasetState::Browse);
  QCOMPARE(f.items.RecNo(), 2);
  // Read by row number, since the current row is now row 2 and the edited one was row 0.
  QCOMPARE(f.items.RowValue(0, f.items.FieldByName("NAME").Index()), QVariant("Cambiado"));
  f.items.Edit();
  f.items.MoveTo(0);  // nothing typed: cancelled
  QCOMPARE(f.items.State(), DatasetState::Browse);
  QCOMPARE(f.items.RecNo(), 0);
}

namespace {

// A control that writes its pending text when the record is about to be posted, and tries to
// post again from inside (which must not recurse).
class WritingControl : public DatasetObserver {
 public:
  explicit WritingControl(Dataset& ds) : ds_(ds) {}
  void OnDataEvent(const DataEventArgs& a) override {
    if (a.event == DataEvent::UpdateRecord) {
      ++updates;
      ds_.FieldByName("NAME").SetText(pending);
      // If this inner post started a new one, UpdateRecord would be told again and updates would
      // pass 1.
      ds_.Post();
    }
    if (a.event == DataEvent::FieldChange) ++fieldChanges;
    if (a.event == DataEvent::RecordChange) stateAtRecordChange = ds_.State();
  }
  Dataset& ds_;
  QString pending;
  int updates = 0;
  int fieldChanges = 0;
  // Starts at a state the test does not expect, so a RecordChange that never comes fails the
  // comparison with Browse.
  DatasetState stateAtRecordChange = DatasetState::Inactive;
};

}  // namespace

void DatasetTest::controlsWriteBackBeforePost() {
  Fixture f;
  WritingControl control(f.items);
  f.items.AddObserver(&control);
  f.items.Open();
  f.items.Edit();
  control.pending = "Desde el control";
  f.items.Post();
  QCOMPARE(control.updates, 1);
  // Text written during UpdateRecord is not echoed back as a FieldChange, though SetText did
  // change the value.
  QCOMPARE(control.fieldChanges, 0);
  QCOMPARE(control.stateAtRecordChange, DatasetState::Browse);
  QCOMPARE(f.db.scalar("select NAME from ITEMS where ID = 1"), QVariant("Item 1"));  // uncommitted
  f.db.transaction().CommitRetaining();
  QCOMPARE(f.db.scalar("select NAME from ITEMS where ID = 1"), QVariant("Desde el control"));
  // The control is declared after the fixture and dies before it, so it must be taken off while
  // both still exist.
  f.items.RemoveObserver(&control);
}

void DatasetTest::disabledControlsGetOneChange() {
  Fixture f;
  f.items.Open();
  f.log.events.clear();
  f.items.DisableControls();
  // Disabling is counted: the first EnableControls below leaves the controls disabled, and only
  // the second lets events out.
  f.items.DisableControls();
  f.items.Last();
  f.items.Edit();
  f.items.EnableControls();
  QVERIFY(f.log.events.isEmpty());
  f.items.EnableControls();
  // The fetch and the move to the last row are folded into one DataSetChange; the edit's new state
  // is still told by itself.
  QCOMPARE(f.log.events, (QStringList{"StateChange", "DataSetChange"}));
  f.log.events.clear();
  f.items.DisableControls();
  f.items.EnableControls();
  QVERIFY(f.log.events.isEmpty());  // nothing happened meanwhile
}

void DatasetTest::closeDiscardsPendingEdit() {
  Fixture f;
  f.items.Open();
  f.items.Edit();
  f.items.FieldByName("NAME").SetValue("Nunca");
  f.items.Close();
  QCOMPARE(f.items.State(), DatasetState::Inactive);
  // Committing first rules out that the new name was posted and merely not yet visible to the
  // query.
  f.db.transaction().CommitRetaining();
  QCOMPARE(f.db.scalar("select NAME from ITEMS where ID = 1"), QVariant("Item 1"));
  f.items.Open();
  QCOMPARE(f.items.FieldByName("NAME").Value(), QVariant("Item 1"));
}

void DatasetTest::callbacksRunOnlyAfterSuccessfulWrites() {
  Fixture f;
  int posts = 0, deletes = 0;
  f.items.AfterPost = [&](Dataset&) { ++posts; };
  f.items.AfterDelete = [&](Dataset&) { ++deletes; };
  f.items.Open();
  f.items.Insert();
  f.items.FieldByName("ID").SetValue(1);  // taken
  QVERIFY_THROWS_EXCEPTION(DatabaseError, f.items.Post());
  QCOMPARE(posts, 0);
  // A failed post leaves the record in Insert, so the key can be corrected and the same record
  // posted again.
  QCOMPARE(f.items.State(), DatasetState::Insert);
  f.items.FieldByName("ID").SetValue(50);
  f.items.Post();
  QCOMPARE(posts, 1);
  f.items.Delete();
  QCOMPARE(deletes, 1);
}

void DatasetTest::fieldsSurviveAReopen_data() {
  QTest::addColumn<QStringList>("before");  // the fields asked for at the first open
  QTest::addColumn<QStringList>("after");   // and at the next
  QTest::addColumn<QStringList>("hidden");  // hidden before the next open
  QTest::newRow("same fields") << QStringList() << QStringList() << QStringList();
  QTest::newRow("other order") << QStringList{"ID", "NAME"} << QStringList{"NAME", "ID"}
                               << QStringList();
  QTest::newRow("one hidden") << QStringList() << QStringList() << QStringList{"ID"};
  // NAME is the only field at the first open, at index 0; at the next it moves to 1 and is hidden.
  // ID is new there, so no earlier pointer is compared for it.
  QTest::newRow("one field more") << QStringList{"NAME"} << QStringList{"ID", "NAME"}
                                  << QStringList{"NAME"};
}

void DatasetTest::fieldsSurviveAReopen() {
  // Whoever holds a field across a close and an open (a control, a module's handler) still
  // holds that column's field, in its new place.
  QFETCH(QStringList, before);
  QFETCH(QStringList, after);
  QFETCH(QStringList, hidden);
  Fixture f;
  f.items.SetFieldNames(before);
  f.items.Open();
  f.items.Next();
  // Kept by name, because a column's index may differ at the next open.
  std::map<QString, Field*> held;
  for (int i = 0; i < f.items.FieldCount(); ++i)
    held[f.items.Fields(i)->FieldName()] = f.items.Fields(i);
  f.items.Close();
  f.items.SetFieldNames(after);
  f.items.SetHiddenFields(hidden);
  f.items.Open();
  // On the second record the values checked at the end show that each field reads its own column
  // in its new place, hidden or not.
  f.items.Next();
  // An empty list of names stands for every column, in the table's order.
  const QStringList names = after.isEmpty() ? QStringList{"ID", "NAME"} : after;
  QCOMPARE(f.items.FieldCount(), names.size());
  for (int i = 0; i < names.size(); ++i) {
    Field* field = f.items.Fields(i);
    QCOMPARE(field->FieldName(), names[i]);
    // Compares addresses: the very same object must come back, not an equal one.
    if (held.count(names[i])) QCOMPARE(field, held[names[i]]);
    QCOMPARE(field->Index(), i);
    QCOMPARE(field->Visible(), !hidden.contains(names[i]));
  }
  QCOMPARE(f.items.FieldByName("ID").Value(), QVariant(2));
  QCOMPARE(f.items.FieldByName("NAME").Value(), QVariant("Item 2"));
}

QTEST_GUILESS_MAIN(DatasetTest)
#include "tst_Dataset.moc"
