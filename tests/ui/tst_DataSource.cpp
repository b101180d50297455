// The data source between a dataset and its controls: state and data signals, automatic edit,
// and both sides letting go of each other.

#include <QSignalSpy>
#include <QTest>

#include "tests/ui/UiTestDatabase.h"
#include "toolkit/ui/DataSource.h"

namespace {

// Runs a DataSource over a small ITEMS table and checks what it reports: its state, its signals,
// and the events it hands on to links. A QSignalSpy counts only from its construction, so the
// point where a test creates it decides which moves are in the expected numbers. RecordingLink
// keeps the events it receives, in order, so a test can ask what arrived and whether anything came
// after a detach.
class RecordingLink final : public DataLink {
 public:
  void OnDataEvent(const DataEventArgs& args) override { events.append(args.event); }
  QList<DataEvent> events;
};

}  // namespace

class TestDataSource : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    db_ = std::make_unique<UiTestDatabase>();
    db_->CreateItems(3);
  }
  void cleanup() { db_.reset(); }

  void attachingAndDetachingFireOneStateChange() {
    TableDataset& items = db_->Items();
    DataSource source;
    QCOMPARE(source.State(), DatasetState::Inactive);
    QSignalSpy states(&source, &DataSource::stateChanged);

    source.SetDataSet(&items);  // closed: still inactive, nothing to tell
    QCOMPARE(states.count(), 0);
    // Detached before Open(), so the source cannot hear the opening and the single signal counted
    // below comes from attaching alone.
    source.SetDataSet(nullptr);
    items.Open();
    source.SetDataSet(&items);
    QCOMPARE(source.State(), DatasetState::Browse);
    QCOMPARE(states.count(), 1);
    // Setting the dataset it already has must not signal again.
    source.SetDataSet(&items);
    QCOMPARE(states.count(), 1);
    source.SetDataSet(nullptr);
    QCOMPARE(source.State(), DatasetState::Inactive);
    QCOMPARE(states.count(), 2);
  }

  void everyStateMoveSignalsOnce() {
    TableDataset& items = db_->Items();
    DataSource source;
    source.SetDataSet(&items);
    QSignalSpy states(&source, &DataSource::stateChanged);
    QSignalSpy data(&source, &DataSource::dataChanged);

    items.Open();
    QCOMPARE(states.count(), 1);
    items.Next();
    // Moving to another row is a data change, not a state change, so this count stays at 1.
    QCOMPARE(states.count(), 1);
    QVERIFY(data.count() >= 1);
    QVERIFY(source.Edit());
    QCOMPARE(source.State(), DatasetState::Edit);
    QCOMPARE(states.count(), 2);
    QVERIFY(source.Edit());  // already editing: nothing moves
    QCOMPARE(states.count(), 2);
    items.FieldByName("NAME").SetText("Otro");
    items.Post();
    QCOMPARE(source.State(), DatasetState::Browse);
    QCOMPARE(states.count(), 3);
    items.Insert();
    QCOMPARE(states.count(), 4);
    items.Cancel();
    QCOMPARE(states.count(), 5);
    items.Close();
    QCOMPARE(source.State(), DatasetState::Inactive);
    // One signal for each move: Open 1, Edit 2, Post 3, Insert 4, Cancel 5, Close 6.
    QCOMPARE(states.count(), 6);
  }

  void fieldChangeCarriesTheField() {
    TableDataset& items = db_->Items();
    items.Open();
    DataSource source;
    source.SetDataSet(&items);
    QVERIFY(source.Edit());
    // Created after Edit(), so signals from starting the edit are left out and what is recorded
    // starts with SetText.
    QSignalSpy data(&source, &DataSource::dataChanged);
    Field& name = items.FieldByName("NAME");
    name.SetText("Otro");
    QVERIFY(!data.isEmpty());
    QCOMPARE(data.last().at(0).value<Field*>(), &name);
  }

  void autoEditOffLeavesTheRecordAlone() {
    TableDataset& items = db_->Items();
    items.Open();
    DataSource source;
    source.SetDataSet(&items);
    QVERIFY(source.AutoEdit());
    source.SetAutoEdit(false);
    QVERIFY(!source.Edit());
    QCOMPARE(items.State(), DatasetState::Browse);
    DataSource empty;
    QVERIFY(!empty.Edit());
  }

  void linksHearTheDatasetAndLetGo() {
    TableDataset& items = db_->Items();
    items.Open();
    // Held by pointers so that the test can destroy the first link and then the source at chosen
    // moments, while the second link outlives both.
    auto source = std::make_unique<DataSource>();
    source->SetDataSet(&items);
    auto first = std::make_unique<RecordingLink>();
    RecordingLink second;
    first->SetDataSource(source.get());
    second.SetDataSource(source.get());
    QCOMPARE(second.DataSet(), &items);

    items.Next();
    QVERIFY(first->events.contains(DataEvent::Scroll));
    QVERIFY(second.events.contains(DataEvent::Scroll));
    first.reset();  // a control destroyed before its source
    items.Next();
    source.reset();  // the source destroyed before its link and its dataset
    QCOMPARE(second.GetDataSource(), nullptr);
    // Taken once the source is gone, so events sent during its destruction do not count against
    // the link.
    const qsizetype heard = second.events.size();
    items.Next();
    QCOMPARE(second.events.size(), heard);
  }

  void datasetDestroyedWhileAttached() {
    // A dataset of its own, because the test destroys it while attached; it borrows the fixture's
    // connection and transaction.
    auto dataset = std::make_unique<TableDataset>();
    dataset->SetDatabase(&db_->fixture().database());
    dataset->SetTransaction(&db_->fixture().transaction());
    dataset->SetTableName("ITEMS");
    dataset->Open();
    DataSource source;
    source.SetDataSet(dataset.get());
    QSignalSpy states(&source, &DataSource::stateChanged);
    dataset.reset();
    QCOMPARE(source.DataSet(), nullptr);
    QCOMPARE(source.State(), DatasetState::Inactive);
    QCOMPARE(states.count(), 1);
  }

 private:
  // Made anew by init() and dropped by cleanup(), after the sources local to a test have gone.
  std::unique_ptr<UiTestDatabase> db_;
};

QTEST_MAIN(TestDataSource)
#include "tst_DataSource.moc"
