// A server that accepts connections but does not answer: the server of the test stopped with
// SIGSTOP during a save, a read towards the start, a count half done or a CSV export under way,
// and a listening socket that never speaks. The window keeps turning, Cancelar ends the wait, an
// unanswered call ends after the connection's time with the lost-connection message, the typed
// values stay, and the same action goes through once the server answers again.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>

#include "tests/server/SharedDesk.h"
#include "tests/support/ContextMenu.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/server/FirebirdServer.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Statement.h"
#include "toolkit/ui/DBGrid.h"
#include "toolkit/ui/DataSource.h"
#include "toolkit/ui/RecordCounter.h"
#include "toolkit/ui/WorkerCallRunner.h"

namespace {

// Rows enough that a read towards the start or a count in slices is far from done after its
// first step; a name's order is the key's.
constexpr int kManyRows = 20000;

// The server's process held still while it lives (SIGSTOP), continued at the end at the
// latest, so that a failed check never leaves it stopped for the next test.
class StoppedProcess {
 public:
  explicit StoppedProcess(qint64 pid) : pid_(pid) { ::kill(static_cast<pid_t>(pid_), SIGSTOP); }
  ~StoppedProcess() { Continue(); }
  StoppedProcess(const StoppedProcess&) = delete;
  StoppedProcess& operator=(const StoppedProcess&) = delete;
  void Continue() {
    if (pid_ > 0) ::kill(static_cast<pid_t>(pid_), SIGCONT);
    pid_ = 0;
  }

 private:
  qint64 pid_;
};

// What a window showed while a call waited: the timer's ticks, and the waiting box the first
// time it was seen. Optionally presses its Cancelar once seen.
class WaitWatcher : public QObject {
 public:
  WaitWatcher(QWidget* window, bool pressCancel) : window_(window), pressCancel_(pressCancel) {
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    timer_.start(10);
  }
  int ticks = 0;
  int ticksWithBox = 0;
  QString boxText;
  bool cancelEnabled = false;

 private:
  void Tick() {
    ++ticks;
    QWidget* box = ShownBox();
    if (!box) return;
    ++ticksWithBox;
    if (!boxText.isEmpty()) return;
    boxText = box->findChild<QLabel*>("LongCallText")->text();
    auto* cancel = box->findChild<QPushButton*>("btnCancelarEspera");
    cancelEnabled = cancel->isEnabled();
    if (pressCancel_) QTest::mouseClick(cancel, Qt::LeftButton);
  }

  // In the test's window, or in a window over it (the export's progress).
  QWidget* ShownBox() const {
    QWidgetList windows{window_};
    windows << QApplication::topLevelWidgets();
    for (QWidget* w : windows)
      if (auto* box = w->findChild<QWidget*>("LongCallBox"); box && box->isVisible()) return box;
    return nullptr;
  }

  QWidget* window_;
  bool pressCancel_;
  QTimer timer_;
};

// A socket listening on loopback that nobody reads: the system takes connections to it, and
// not a byte ever comes back.
class SilentListener {
 public:
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  quint16 port() const { return port_; }

 private:
  int fd_ = -1;
  quint16 port_ = 0;
};

}  // namespace

class StalledServerTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    const QString unavailable = FirebirdServer::UnavailableReason();
    if (!unavailable.isEmpty()) QSKIP(qPrintable(unavailable));
    QVERIFY2(server_.Start(), qPrintable(server_.error()));
    QVERIFY(server_.serverPid() > 0);
    qputenv("ISC_PASSWORD", server_.password().toUtf8());
    Database db;
    db.SetDatabaseName(server_.databaseName());
    Transaction t;
    t.SetDefaultDatabase(&db);
    Statement::ExecuteImmediate(
        db, t,
        "create table MANYROWS (ID integer not null primary key, NAME varchar(20) not null)");
    Statement::ExecuteImmediate(db, t, "create index MANYROWS_NAME on MANYROWS (NAME)");
    t.Commit();
    Statement::ExecuteImmediate(db, t,
                                QStringLiteral("execute block as declare i integer = 1; begin "
                                               "while (i <= %1) do begin insert into MANYROWS "
                                               "values (:i, 'N' || lpad(:i, 6, '0')); i = i + 1; "
                                               "end end")
                                    .arg(kManyRows));
    t.Commit();
  }

  void init() {
    window_ = std::make_unique<QWidget>();
    window_->resize(400, 300);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  void cleanup() { window_.reset(); }

  void saveWhileTheServerIsStopped_data() {
    QTest::addColumn<bool>("pressCancel");
    QTest::addColumn<int>("timeout");  // the connection's time for an answer, in seconds
    QTest::addColumn<QString>("error");
    QTest::newRow("Cancelar") << true << 3600 << "Operación cancelada";
    QTest::newRow("no answer in time")
        << false << 2 << "Se ha perdido la conexión con la base de datos";
  }
  void saveWhileTheServerIsStopped() {
    QFETCH(bool, pressCancel);
    QFETCH(int, timeout);
    QFETCH(QString, error);
    const int empno = pressCancel ? 2 : 4;
    SharedDesk desk(server_.databaseName(), "EMPLOYEE");
    WorkerCallRunner runner;
    desk.database.SetLongCallRunner(&runner);
    desk.database.SetServerTimeout(timeout);
    QVERIFY(desk.Go("EMPNO", empno));
    desk.Set("PHONEEXT", "777");
    {
      StoppedProcess stopped(server_.serverPid());
      WaitWatcher watcher(window_.get(), pressCancel);
      QString said;
      try {
        desk.rows->Post();
      } catch (const DatabaseError& e) {
        said = e.message();
      }
      QCOMPARE(said, error);
      // The window's loop turned all along: the box came after half a second, with the timer
      // still ticking while it showed.
      QCOMPARE(watcher.boxText, QString("Guardando el registro…"));
      QVERIFY(watcher.cancelEnabled);
      QVERIFY(watcher.ticksWithBox > 1);
      QCOMPARE(desk.rows->State(), DatasetState::Edit);
      QCOMPARE(desk.Value("PHONEEXT").toString(), QString("777"));
    }
    // The server ends the attachment it could not answer; then the same save goes through on
    // a new one.
    QTRY_COMPARE_WITH_TIMEOUT(OtherAttachments(), 0, 60000);
    desk.rows->Post();
    QCOMPARE(desk.rows->State(), DatasetState::Browse);
    QCOMPARE(Stored(empno, "PHONEEXT").toString(), QString("777"));
    desk.database.SetLongCallRunner(nullptr);
  }

  // Halfway through the rows before the held ones (in the name's order, read through an open
  // cursor) or through a count in slices, the server stops: the step shows the box and ends,
  // and after the server is back the dataset reads and counts on from where it stands.
  void readOrCountHalfDoneWhileTheServerIsStopped_data() {
    QTest::addColumn<bool>("count");
    QTest::addColumn<bool>("pressCancel");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("waitingFor");
    for (const bool count : {false, true}) {
      const QString what = count ? "Contando los registros…" : "Leyendo los registros…";
      const char* name = count ? "count" : "rows before";
      QTest::addRow("%s, Cancelar", name) << count << true << 3600 << "Operación cancelada" << what;
      QTest::addRow("%s, no answer in time", name)
          << count << false << 2 << "Se ha perdido la conexión con la base de datos" << what;
    }
  }
  void readOrCountHalfDoneWhileTheServerIsStopped() {
    QFETCH(bool, count);
    QFETCH(bool, pressCancel);
    QFETCH(int, timeout);
    QFETCH(QString, error);
    QFETCH(QString, waitingFor);
    SharedDesk desk(server_.databaseName(), "MANYROWS");
    WorkerCallRunner runner;
    desk.database.SetLongCallRunner(&runner);
    desk.database.SetServerTimeout(timeout);
    desk.rows->SetHeldRows(10 * kManyRows);
    const int current = 3 * kManyRows / 4;
    Dataset::CountProgress counting;
    if (count) {
      QVERIFY(!desk.rows->CountStep(counting, 1000));
    } else {
      desk.rows->SetOrder({{"NAME", false}});
      QVERIFY(desk.Go("ID", current));
      QCOMPARE(desk.rows->FetchBefore(100), 100);
      QVERIFY(desk.rows->CanFetchBefore());
    }
    {
      StoppedProcess stopped(server_.serverPid());
      WaitWatcher watcher(window_.get(), pressCancel);
      QString said;
      try {
        if (count)
          desk.rows->CountStep(counting, 1000);
        else
          desk.rows->FetchBefore(kManyRows);
      } catch (const DatabaseError& e) {
        said = e.message();
      }
      QCOMPARE(said, error);
      QCOMPARE(watcher.boxText, waitingFor);
      QVERIFY(watcher.cancelEnabled);
      QVERIFY(watcher.ticksWithBox > 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(OtherAttachments(), 0, 60000);
    if (count) {
      while (!desk.rows->CountStep(counting, 1000)) {
      }
      QCOMPARE(counting.Rows(), qint64(kManyRows));
      QCOMPARE(desk.rows->CountRows(), qint64(kManyRows));
      return;
    }
    // Still on its row; the rows before it come anew, each once and in order.
    QCOMPARE(desk.Value("ID").toInt(), current);
    while (desk.rows->CanFetchBefore()) desk.rows->FetchBefore(kManyRows);
    QCOMPARE(desk.rows->RecNo(), current - 1);
    const int id = desk.rows->FieldByName("ID").Index();
    for (int row = 0; row <= desk.rows->RecNo(); ++row)
      QCOMPARE(desk.rows->RowValue(row, id).toInt(), row + 1);
    desk.database.SetLongCallRunner(nullptr);
  }

  // The record counter under a grid counts in the background, a slice at a time; a server
  // stopped meanwhile shows the box over the window instead of holding it, Cancelar stops the
  // count with its message, and once the server is back a re-read counts the rows.
  void counterWhileTheServerIsStopped() {
    ScriptedDialogs dialogs;
    SharedDesk desk(server_.databaseName(), "MANYROWS");
    WorkerCallRunner runner;
    desk.database.SetLongCallRunner(&runner);
    desk.database.SetServerTimeout(3600);
    DataSource source;
    source.SetDataSet(desk.rows.get());
    auto* counter = new RecordCounter(window_.get());
    counter->SetDataSource(&source);
    {
      StoppedProcess stopped(server_.serverPid());
      WaitWatcher watcher(window_.get(), true);
      counter->show();  // a shown counter counts
      QTRY_COMPARE_WITH_TIMEOUT(dialogs.messages.size(), 1, 60000);
      QCOMPARE(dialogs.messages.front().text, QString("Operación cancelada."));
      QCOMPARE(watcher.boxText, QString("Contando los registros…"));
      QVERIFY(watcher.ticksWithBox > 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(OtherAttachments(), 0, 60000);
    desk.rows->Refresh();
    QTRY_COMPARE_WITH_TIMEOUT(counter->text(), QStringLiteral("Registro 1 de %1").arg(kManyRows),
                              60000);
    QCOMPARE(dialogs.messages.size(), 1);
    desk.database.SetLongCallRunner(nullptr);
  }

  // "Exportar a CSV" from the grid's menu, the server stopped once the export is under way:
  // the window turns, the box's Cancelar ends the export with no file left, and once the
  // server answers again the same export writes every row once.
  void exportWhileTheServerIsStopped() {
    ScriptedDialogs dialogs;
    SharedDesk desk(server_.databaseName(), "MANYROWS");
    WorkerCallRunner runner;
    desk.database.SetLongCallRunner(&runner);
    desk.database.SetServerTimeout(3600);
    DataSource source;
    source.SetDataSet(desk.rows.get());
    auto* grid = new DBGrid(window_.get());
    grid->SetDataSource(&source);
    grid->resize(window_->size());
    grid->show();
    QTemporaryDir dir;
    const QString path = dir.filePath("muchas.csv");

    // Stopped once the progress shows rows written; watched and cancelled from then on.
    std::unique_ptr<StoppedProcess> stopped;
    std::unique_ptr<WaitWatcher> watcher;
    int writtenWhenStopped = 0;
    QTimer stopper;
    connect(&stopper, &QTimer::timeout, this, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<QProgressDialog*>(w);
            progress && progress->isVisible() && progress->value() > 0 && !stopped) {
          writtenWhenStopped = progress->value();
          stopped = std::make_unique<StoppedProcess>(server_.serverPid());
          watcher = std::make_unique<WaitWatcher>(window_.get(), true);
          stopper.stop();
        }
    });
    stopper.start(0);
    dialogs.QueueSaveFileAnswer(path);
    ChooseFromMenu(grid, "Exportar a CSV…");
    QVERIFY(stopped);
    QVERIFY(writtenWhenStopped < kManyRows);
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages.front().text, QString("Operación cancelada."));
    QCOMPARE(watcher->boxText, QString("Exportando los registros…"));
    QVERIFY(watcher->cancelEnabled);
    QVERIFY(watcher->ticksWithBox > 1);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    watcher.reset();
    stopped.reset();  // the server goes on

    QTRY_COMPARE_WITH_TIMEOUT(OtherAttachments(), 0, 60000);
    dialogs.QueueSaveFileAnswer(path);
    ChooseFromMenu(grid, "Exportar a CSV…");
    QCOMPARE(dialogs.messages.size(), 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), kManyRows + 2);  // the titles, every row, and nothing after the last
    QCOMPARE(lines.front(), QByteArray("\xEF\xBB\xBFID;NAME\r"));
    for (int id = 1; id <= kManyRows; ++id)
      QCOMPARE(lines[id], QStringLiteral("%1;N%2\r").arg(id).arg(id, 6, 10, QChar('0')).toUtf8());
    QVERIFY(lines.back().isEmpty());
    // The dataset reads on through its connection.
    QVERIFY(desk.Go("ID", kManyRows));
    QCOMPARE(desk.Value("NAME").toString(), QString("N%1").arg(kManyRows, 6, 10, QChar('0')));
    desk.database.SetLongCallRunner(nullptr);
  }

  void connectToAPortThatNeverAnswers() {
    SilentListener listener;
    QVERIFY(listener.port() != 0);
    Database database;
    WorkerCallRunner runner;
    database.SetLongCallRunner(&runner);
    database.SetServerTimeout(2);
    database.SetDatabaseName(QStringLiteral("127.0.0.1/%1:/datos/nada.fdb").arg(listener.port()));
    WaitWatcher watcher(window_.get(), false);
    QString said;
    try {
      database.Open();
    } catch (const DatabaseError& e) {
      said = e.message();
    }
    QCOMPARE(said, QString("No se puede conectar con el servidor de bases de datos: no ha "
                           "contestado en 2 segundos"));
    QVERIFY(!database.Connected());
    // The window answered meanwhile; an attempt to connect has nothing to cancel yet.
    QCOMPARE(watcher.boxText, QString("Conectando con la base de datos…"));
    QVERIFY(!watcher.cancelEnabled);
    QVERIFY(watcher.ticksWithBox > 1);
    database.SetLongCallRunner(nullptr);
  }

 private:
  // The grid's context menu and one of its entries; the entry's work runs before this returns.
  static void ChooseFromMenu(DBGrid* grid, const QString& entry) {
    ChooseFromBlockingMenu(grid->viewport(), grid->viewport()->rect().center(), entry);
  }

  // Attachments of users on the served database other than the one asking.
  int OtherAttachments() {
    Database db;
    db.SetDatabaseName(server_.databaseName());
    Transaction t;
    t.SetDefaultDatabase(&db);
    Statement s(db, t,
                "select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 and "
                "MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    return s.Fetch() ? s.ColumnValue(0).toInt() : -1;
  }
  QVariant Stored(int empno, const QString& column) {
    Database db;
    db.SetDatabaseName(server_.databaseName());
    Transaction t;
    t.SetDefaultDatabase(&db);
    Statement s(db, t, QStringLiteral("select %1 from EMPLOYEE where EMPNO = ?").arg(column));
    s.SetParam(0, empno);
    return s.Fetch() ? s.ColumnValue(0) : QVariant();
  }

  FirebirdServer server_;
  std::unique_ptr<QWidget> window_;
};

QTEST_MAIN(StalledServerTest)
#include "tst_StalledServer.moc"
