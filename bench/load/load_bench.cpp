// K desktops saving employees at once through a served database, each a process of its own
// with the program's connection data module, the employee browser's data module and the
// employee record's data module. Each save is of an employee picked far from the last one,
// with what the browser's record counter does around it:
//   open     the browser opens and its counter counts the employees, in slices (once, before
//            the run; the places the slices began are kept, as the counter keeps them);
//   pick     the clerk picks the employee in the browser (Locate by number);
//   count    the counter counts the rows before the row picked, from the nearest kept place,
//            in slices, in the background while the browser shows: the time until
//            "Registro N de M" shows N. Another desktop's save is told to every desktop, so
//            with K > 1 the places are stale and the number a guess until the recount;
//   read     the record module opens the employee (select by number) and starts the edit;
//   save     Post: the row check under a row lock, the write, then the browser's stale work
//            rolled back, the record's commit retaining, the browser's refresh and relocate.
//            The re-read finds the row in its place and carries its number: no count;
//   recount  told of other users' changes (K > 1), the counter counts the total and the row's
//            number again after its pause (5 s, or 20 times the last count's time), in the
//            background between saves.
// The save latency is read + save, what the clerk waits for after Guardar; count and recount
// run while the clerk looks at the browser, and their server time is in the server's CPU.
// Every save writes a value of its own into one row; afterwards each row is read back by its
// key and the rows carrying this run's values are counted, so a lost or misplaced write shows.
//
//   load_bench DATABASENAME SERVER_PID K SAVES PERIOD_MS [EMPLOYEES]
// prints saves per second, p50/p99 latency (whole save and its parts), the server's CPU per
// save and the lost and misplaced rows. ISC_PASSWORD gives the password. Each desktop starts a
// save every PERIOD_MS (0: one after the other, as fast as it can), SAVES saves each, the
// desktops' starts spread over the period.

#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "data/Conexion.h"
#include "data/DataModuleSetup.h"
#include "modules/RecordProtocol.h"
#include "modules/udmEditEmpleado.h"
#include "modules/udmEmpleados.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Statement.h"
#include "toolkit/ui/Dialogs.h"

namespace {

// Rows a count step reads, as the browser's counter does: at most this many, halved while a
// slice takes over twice the target, down to the smallest.
constexpr int kCountSlice = 50000;
constexpr int kSmallestSlice = 2000;
constexpr qint64 kSliceTargetMs = 25;
// The counter's pause before counting again what other users may have changed.
constexpr qint64 kRecountPauseMs = 5000;
// A desktop gives up this long after its last planned start.
constexpr qint64 kGraceMs = 120000;

// The row of the n-th save of a run: spread over the table, never the same twice in a run.
int TargetEmpno(qint64 n, int employees) {
  return 1 + static_cast<int>((n * 7919) % employees);
}

// A question from the data layer means a conflict between desktops, which must not happen
// here (every save has a row of its own): counted and answered as a cancel.
class CountingDialogs final : public Dialogs {
 public:
  int asked = 0;
  DialogButton Message(const MessageRequest& request) override {
    ++asked;
    std::fprintf(stderr, "pregunta: %s\n", qPrintable(request.text));
    return DialogButton::Cancel;
  }
  std::optional<QString> OpenFile(const OpenFileRequest&) override { return {}; }
  std::optional<LoginAnswer> Login(const LoginRequest&) override { return {}; }
  std::optional<QString> SaveFile(const SaveFileRequest&) override { return {}; }
};

struct DeskArgs {
  QString settings;
  QString tag;
  int desk = 0;
  int desks = 1;
  int saves = 0;
  int periodMs = 0;
  int employees = 0;
  bool count = true;  // LOAD_BENCH_NO_COUNT unset: what the counter does
};

// The browser's counter as it works through a run: its slices fitted to how fast the server
// answers, the places kept, the pause before a recount.
class Counter {
 public:
  explicit Counter(TableDataset& rows) : rows_(rows) {}
  // Counts to the end; returns the microseconds it took.
  qint64 Count(bool beforeWindow) {
    QElapsedTimer t;
    t.start();
    Dataset::CountProgress progress(beforeWindow);
    for (;;) {
      QElapsedTimer slice;
      slice.start();
      const bool done = rows_.CountStep(progress, slice_, &marks_);
      if (slice.elapsed() > 2 * kSliceTargetMs)
        slice_ = qMax(kSmallestSlice, slice_ / 2);
      else if (slice.elapsed() < kSliceTargetMs / 2)
        slice_ = qMin(kCountSlice, slice_ * 2);
      if (done) break;
    }
    lastCountMs_ = qMax<qint64>(lastCountMs_, t.elapsed());
    since_.start();
    return t.nsecsElapsed() / 1000;
  }
  void OthersChanged() { marks_.Stale(); }
  bool RecountDue() const {
    return !since_.isValid() || since_.elapsed() >= qMax(kRecountPauseMs, 20 * lastCountMs_);
  }
  // The recount after the pause: the total, then the row's number from the places it left.
  qint64 Recount() {
    lastCountMs_ = 0;
    const qint64 total = Count(false);
    marks_.DropStale();
    return total + Count(true);
  }
  int Places() const { return marks_.Size(); }

 private:
  TableDataset& rows_;
  Dataset::CountMarks marks_;
  int slice_ = kCountSlice;
  qint64 lastCountMs_ = 0;
  QElapsedTimer since_;
};

// One desktop: waits for "go" on its input, then saves; one line per save on its output:
// "save EMPNO VALUE TOTAL_US READ_US SAVE_US COUNT_US PICK_US OK".
int RunDesk(const DeskArgs& a) {
  CountingDialogs dialogs;
  SetDialogs(&dialogs);
  TdmConexion conexion;
  SetDmConexionInstance(&conexion);
  conexion.SetSettingsPath(a.settings);
  QTextStream out(stdout);
  try {
    TdmEmpleados browser;
    browser.OpenDataSet();
    TdmEditEmpleados record;
    TableDataset& rows = *browser.tblEmpleados();
    Counter counter(rows);
    const qint64 openUs = a.count ? counter.Count(false) : 0;
    out << "ready " << openUs << ' ' << counter.Places() << "\n" << Qt::flush;
    char go[16] = {};
    if (!std::fgets(go, sizeof go, stdin)) return 1;
    QElapsedTimer clock;
    clock.start();
    const qint64 offsetMs = a.periodMs * a.desk / a.desks;
    const qint64 deadlineMs = offsetMs + qint64(a.periodMs) * a.saves + kGraceMs;
    for (int i = 0; i < a.saves && clock.elapsed() < deadlineMs; ++i) {
      const qint64 startMs = offsetMs + qint64(a.periodMs) * i;
      if (clock.elapsed() < startMs)
        QThread::msleep(static_cast<unsigned long>(startMs - clock.elapsed()));
      const int empno = TargetEmpno(qint64(i) * a.desks + a.desk, a.employees);
      const QString value =
          QStringLiteral("%1k%2d%3s%4").arg(a.tag).arg(a.desks).arg(a.desk).arg(i);
      // The clerk picks the employee in the browser, whose counter counts its number, ...
      QElapsedTimer t;
      t.start();
      rows.Locate(QStringLiteral("EMPNO"), empno);
      const qint64 pickUs = t.nsecsElapsed() / 1000;
      // Every other desktop saved since this one's last save, and was told.
      if (a.count && a.desks > 1) counter.OthersChanged();
      const qint64 countUs = a.count ? counter.Count(true) : 0;
      // ... then opens it, types and saves: what the clerk waits for.
      t.restart();
      record.OpenEmployee(empno, kOpenEdit, &rows);
      const qint64 readUs = t.nsecsElapsed() / 1000;
      record.tblEmpleado()->FieldByName(QStringLiteral("FIRSTNAME")).SetValue(value);
      record.PostEmployee();
      const qint64 saveUs = t.nsecsElapsed() / 1000 - readUs;
      // Back in the browser, the counter's recount once the pause is over, when it was told
      // of other users' changes.
      const qint64 recountUs =
          a.count && a.desks > 1 && counter.RecountDue() ? counter.Recount() : 0;
      const qint64 totalUs = readUs + saveUs;
      // The browser stands on the saved employee and shows the saved value.
      const bool ok = rows.FieldByName(QStringLiteral("EMPNO")).Value().toInt() == empno &&
                      rows.FieldByName(QStringLiteral("FIRSTNAME")).Value().toString() == value;
      out << "save " << empno << ' ' << value << ' ' << totalUs << ' ' << readUs << ' ' << saveUs
          << ' ' << countUs << ' ' << pickUs << ' ' << recountUs << ' ' << (ok ? 1 : 0) << '\n'
          << Qt::flush;
    }
  } catch (const DatabaseError& e) {
    std::fprintf(stderr, "error: %s\n", qPrintable(e.message()));
    return 1;
  }
  return dialogs.asked == 0 ? 0 : 1;
}

// User and system CPU time of a process so far, in seconds.
double CpuSeconds(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray text = stat.readAll();
  // After the command's closing parenthesis: state is field 3, utime 14, stime 15.
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return -1;
  return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

double Percentile(std::vector<qint64> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * double(values.size())));
  return double(values[at]) / 1000.0;
}

struct Save {
  int empno;
  QString value;
  qint64 totalUs, readUs, saveUs, countUs, pickUs, recountUs;
  bool ok;
};

int RunDriver(const QStringList& args) {
  const QString name = args[1];
  const qint64 serverPid = args[2].toLongLong();
  const int desks = args[3].toInt();
  const int saves = args[4].toInt();
  const int periodMs = args[5].toInt();
  const int employees = args.size() > 6 ? args[6].toInt() : 1000000;
  QTemporaryDir dir;
  const QString settings = dir.filePath(QStringLiteral("corvandel.INI"));
  {
    QFile ini(settings);
    if (!ini.open(QIODevice::WriteOnly)) return 1;
    ini.write("[CONEXION]\nDATABASENAME=" + name.toUtf8() + "\n");
  }
  // This run's own values: a run before it on the same rows does not count.
  const QString tag = QString::number(QDateTime::currentSecsSinceEpoch() % 1296, 36);

  std::vector<std::unique_ptr<QProcess>> children;
  for (int d = 0; d < desks; ++d) {
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("--desk"), settings, tag, QString::number(d), QString::number(desks),
              QString::number(saves), QString::number(periodMs), QString::number(employees)});
    children.push_back(std::move(p));
  }
  QList<QByteArray> pending(desks);
  std::vector<qint64> opens;  // each desktop's count of the employees as its browser opened
  qint64 places = 0;
  auto readLines = [&](int d, int wait) {
    QProcess& p = *children[d];
    if (wait > 0) p.waitForReadyRead(wait);
    pending[d] += p.readAllStandardOutput();
  };
  for (int d = 0; d < desks; ++d) {
    QElapsedTimer waited;
    waited.start();
    while ((!pending[d].startsWith("ready ") || !pending[d].contains('\n')) &&
           waited.elapsed() < 300000 && children[d]->state() != QProcess::NotRunning)
      readLines(d, 1000);
    if (!pending[d].startsWith("ready ") || !pending[d].contains('\n')) {
      std::fprintf(stderr, "desktop %d did not start\n", d);
      return 1;
    }
    const qsizetype end = pending[d].indexOf('\n');
    const QList<QByteArray> ready = pending[d].left(end).split(' ');
    opens.push_back(ready.value(1).toLongLong());
    places += ready.value(2).toLongLong();
    pending[d].remove(0, end + 1);
  }
  const double cpuBefore = CpuSeconds(serverPid);
  QElapsedTimer wall;
  wall.start();
  // Written through at once: QProcess otherwise sends it only while waiting on that child.
  for (auto& p : children) {
    p->write("go\n");
    p->waitForBytesWritten(10000);
  }
  const qint64 limitMs = qint64(periodMs) * saves + kGraceMs + 60000;
  for (int d = 0; d < desks; ++d) {
    if (!children[d]->waitForFinished(
            static_cast<int>(qMax<qint64>(1000, limitMs - wall.elapsed()))))
      children[d]->kill();
    readLines(d, 0);
  }
  const double seconds = wall.nsecsElapsed() / 1e9;
  const double cpu = CpuSeconds(serverPid) - cpuBefore;

  std::vector<Save> done;
  int failedDesks = 0;
  for (int d = 0; d < desks; ++d) {
    if (children[d]->exitStatus() != QProcess::NormalExit || children[d]->exitCode() != 0)
      ++failedDesks;
    for (const QByteArray& line : pending[d].split('\n')) {
      const QList<QByteArray> f = line.split(' ');
      if (f.size() != 10 || f[0] != "save") continue;
      done.push_back({f[1].toInt(), QString::fromUtf8(f[2]), f[3].toLongLong(), f[4].toLongLong(),
                      f[5].toLongLong(), f[6].toLongLong(), f[7].toLongLong(), f[8].toLongLong(),
                      f[9] == "1"});
    }
  }

  // Every save's row read back by its key, and the rows carrying this run's values counted.
  int lost = 0;
  int misplacedShown = 0;
  qint64 carrying = -1;
  qint64 total = -1;
  try {
    Database database;
    database.SetDatabaseName(name);
    database.SetParams({QStringLiteral("user_name=SYSDBA")});
    Transaction transaction;
    transaction.SetDefaultDatabase(&database);
    transaction.SetParams(TransactionParams());
    transaction.StartTransaction();
    Statement read(database, transaction,
                   QStringLiteral("select FIRSTNAME from EMPLOYEE where EMPNO = ?"));
    for (const Save& s : done) {
      read.SetParam(0, s.empno);
      read.Execute();
      if (!read.Fetch() || read.ColumnValue(0).toString() != s.value) ++lost;
      while (read.Fetch()) {
      }
      if (!s.ok) ++misplacedShown;
    }
    Statement count(database, transaction,
                    QStringLiteral("select count(*), sum(iif(FIRSTNAME starting with ?, 1, 0)) "
                                   "from EMPLOYEE"));
    count.SetParam(0, QStringLiteral("%1k%2d").arg(tag).arg(desks));
    count.Execute();
    if (count.Fetch()) {
      total = count.ColumnValue(0).toLongLong();
      carrying = count.ColumnValue(1).toLongLong();
    }
    transaction.Commit();
  } catch (const DatabaseError& e) {
    std::fprintf(stderr, "check: %s\n", qPrintable(e.message()));
    return 1;
  }

  std::vector<qint64> reads, writes, counts, picks, recounts;
  int recounted = 0;
  for (const Save& s : done) {
    reads.push_back(s.readUs);
    writes.push_back(s.saveUs);
    counts.push_back(s.countUs);
    picks.push_back(s.pickUs);
    if (s.recountUs > 0) {
      recounts.push_back(s.recountUs);
      ++recounted;
    }
  }
  const size_t n = done.size();
  std::vector<qint64> saved;  // until the record and the browser are settled
  for (const Save& s : done) saved.push_back(s.readUs + s.saveUs);
  const bool counting = !qEnvironmentVariableIsSet("LOAD_BENCH_NO_COUNT");
  std::printf(
      "K=%d, a save every %d ms%s: %zu of %d saves in %.1f s = %.1f saves/s\n"
      "  save latency p50/p99 %.1f/%.1f ms (read %.1f/%.1f, post to relocate %.1f/%.1f); "
      "the pick before it %.1f/%.1f ms\n",
      desks, periodMs, counting ? ", with the counter" : ", no counter", n, desks * saves, seconds,
      n / seconds, Percentile(saved, 0.5), Percentile(saved, 0.99), Percentile(reads, 0.5),
      Percentile(reads, 0.99), Percentile(writes, 0.5), Percentile(writes, 0.99),
      Percentile(picks, 0.5), Percentile(picks, 0.99));
  if (counting)
    std::printf(
        "  counter: the picked row's number p50/p99 %.1f/%.1f ms; recounts after the pause %d "
        "(p50 %.1f ms); on opening, the total p50 %.1f ms, %.0f places kept a desktop\n",
        Percentile(counts, 0.5), Percentile(counts, 0.99), recounted, Percentile(recounts, 0.5),
        Percentile(opens, 0.5), desks ? double(places) / desks : 0.0);
  std::printf(
      "  server CPU %.2f ms per save; rows %lld of %d, lost %d, misplaced %lld, wrong after "
      "relocate %d, desktops failed %d\n",
      n ? cpu * 1000.0 / double(n) : 0.0, total, employees, lost, carrying - (qint64(n) - lost),
      misplacedShown, failedDesks);
  const bool clean = n == size_t(desks * saves) && lost == 0 && carrying == qint64(n) &&
                     total == employees && misplacedShown == 0 && failedDesks == 0;
  return clean ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 9 && args[1] == QLatin1String("--desk")) {
    DeskArgs a{args[2],         args[3],         args[4].toInt(), args[5].toInt(),
               args[6].toInt(), args[7].toInt(), args[8].toInt()};
    a.count = !qEnvironmentVariableIsSet("LOAD_BENCH_NO_COUNT");
    return RunDesk(a);
  }
  if (args.size() < 6) {
    std::fprintf(stderr,
                 "uso: load_bench DATABASENAME PID_DEL_SERVIDOR K GUARDADOS PERIODO_MS "
                 "[EMPLEADOS]\n");
    return 2;
  }
  return RunDriver(args);
}
