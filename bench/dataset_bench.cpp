// Measures our dataset layer against the raw Firebird OO API (the limit) and Qt's QSqlQueryModel
// on QIBASE, in one run and on the same database:
//   dataset_bench <database.fdb>
// The memory figures come from child runs of this program (dataset_bench <db> --memory <who>),
// one per contender, so no contender's heap disturbs another's. The embedded engine locks the
// file to one process, so the parent holds no attachment while a child runs.

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>

#include "bench/BenchReport.h"
#include "bench/Contender.h"
#include "bench/DescendingNameFigures.h"
#include "bench/FindFigures.h"
#include "bench/FindNextFigures.h"
#include "bench/GridFigures.h"
#include "bench/Measuring.h"
#include "bench/RawFirebird.h"
#include "bench/SortedEndsFigures.h"

namespace {

constexpr int kRepeats = 3;
// Figures of well under a millisecond are noise at three runs.
constexpr int kQuickRepeats = 50;
constexpr int kFirstScreenRows = 50;
constexpr int kRefreshRow = 10000;

const QStringList kContenderNames = {"raw", "ours", "qt"};

std::unique_ptr<Contender> MakeContender(const QString& name, const QString& path) {
  if (name == "raw") return MakeRawContender(path);
  if (name == "ours") return MakeOursContender(path);
  return MakeQtContender(path);
}

// Runs work, turning any error into text; returns false when it failed.
bool Guarded(const std::function<void()>& work, QString& error) {
  try {
    work();
    return true;
  } catch (const Firebird::FbException& e) {
    error = QString::fromStdString(RawErrorText(e));
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  } catch (...) {
    error = QStringLiteral("unknown error");
  }
  return false;
}

// The engine's page cache grows while the table is read; a first read through an attachment of
// its own, kept open, fills it so that the contender's figure shows only what it keeps per row.
int RunMemoryChild(const QString& path, const QString& name, const QString& mode) {
  QString error;
  MemoryFigure figure;
  const auto measure = [&] {
    RawSession warmUp(path.toLocal8Bit().toStdString());
    {
      RawCursor everyRow(warmUp, kEmployeeQuery);
      everyRow.Execute();
      while (!everyRow.AtEnd()) everyRow.Skip(10000);
    }
    auto contender = MakeContender(name, path);
    figure = mode == "--memory-last"     ? contender->MeasureMemoryAfterLast()
             : mode == "--memory-scroll" ? contender->MeasureMemoryScrolling()
                                         : contender->MeasureMemory();
  };
  if (!Guarded(measure, error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  std::printf("%lld %lld %lld %.6f %.6f %.6f %.6f %lld %lld\n", static_cast<long long>(figure.rows),
              static_cast<long long>(figure.bytesBefore), static_cast<long long>(figure.bytesAfter),
              figure.seconds, figure.longestStep, figure.secondsDown, figure.longestDown,
              static_cast<long long>(figure.mostStatementsBack),
              static_cast<long long>(figure.statementsBack));
  return 0;
}

// Resident memory of a child process around its fetch: the rows it holds and the bytes before
// and after; nullopt on failure. order: a column the child orders by before it scrolls.
std::optional<MemoryFigure> ChildMemory(const QString& path, const QString& name,
                                        const QString& mode, QStringList& errors,
                                        const QString& order = {}) {
  QProcess child;
  child.setProcessChannelMode(QProcess::SeparateChannels);
  if (!order.isEmpty()) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CORVANDEL_BENCH_ORDER"), order);
    child.setProcessEnvironment(environment);
  }
  child.start(QCoreApplication::applicationFilePath(), {path, mode, name});
  child.waitForFinished(-1);
  const QString output = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
  const QStringList parts = output.split(' ');
  if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || parts.size() != 9) {
    errors << QStringLiteral("%1, memory: %2")
                  .arg(name, QString::fromLocal8Bit(child.readAllStandardError().trimmed()));
    return std::nullopt;
  }
  MemoryFigure figure;
  figure.rows = parts[0].toLongLong();
  figure.bytesBefore = parts[1].toLongLong();
  figure.bytesAfter = parts[2].toLongLong();
  figure.seconds = parts[3].toDouble();
  figure.longestStep = parts[4].toDouble();
  figure.secondsDown = parts[5].toDouble();
  figure.longestDown = parts[6].toDouble();
  figure.mostStatementsBack = parts[7].toLongLong();
  figure.statementsBack = parts[8].toLongLong();
  std::printf("  %-5s %s rows %lld, VmRSS %.1f MiB before, %.1f MiB after\n", qPrintable(name),
              mode == "--memory-last"     ? "Last:"
              : mode == "--memory-scroll" ? "paged to the end:"
                                          : "every row:",
              static_cast<long long>(figure.rows), figure.bytesBefore / 1048576.0,
              figure.bytesAfter / 1048576.0);
  return figure;
}

// Scrolling every row down and back in the SALARY order, which no index serves: the engine
// sorts, and the rows far from the screen keep only their places. Printed as (label) against
// the raw fetch of every row (rawMs) and its memory (rawMiB, NaN: not measured); returns the
// growth in MiB.
double PrintSortedScroll(const QString& path, const QByteArray& label, double rawMs, double rawMiB,
                         QStringList& errors) {
  const auto sorted = ChildMemory(path, "ours", "--memory-scroll", errors, "SALARY");
  if (!sorted) return NAN;
  const double mib = (sorted->bytesAfter - sorted->bytesBefore) / 1048576.0;
  std::printf(
      "%s ordered by SALARY (no index), down to the last of the rows and back (%lld read): "
      "%+.1f MiB (%.3f x the raw fetch's memory of every row), %.3f s in all (%.3f x the raw "
      "fetch), longest step %.1f ms\n",
      label.constData(), static_cast<long long>(sorted->rows), mib, mib / rawMiB, sorted->seconds,
      sorted->seconds / (rawMs / 1000.0), sorted->longestStep * 1000.0);
  return mib;
}

// Bytes of resident memory per fetched row, measured in a child process; NaN on failure.
double MemoryPerRow(const QString& path, const QString& name, QStringList& errors) {
  const auto figure = ChildMemory(path, name, "--memory", errors);
  if (!figure || figure->rows <= 0) return NAN;
  return double(figure->bytesAfter - figure->bytesBefore) / double(figure->rows);
}

// Scrolling every row down and back in the name order (descending: its title clicked twice),
// through BYNAME: rows far from the screen are let go and read again by key. Printed as
// (label) against the raw fetch of every row (rawMs) and its memory (rawMiB); returns the
// longest step in ms.
double PrintNameScroll(const QString& path, const QByteArray& label, double rawMs, double rawMiB,
                       QStringList& errors, bool descending = false) {
  const auto named = ChildMemory(path, "ours", "--memory-scroll", errors,
                                 descending ? "LASTNAME desc" : "LASTNAME");
  if (!named) return NAN;
  const double mib = (named->bytesAfter - named->bytesBefore) / 1048576.0;
  const double raw = rawMs / 1000.0;
  std::printf(
      "%s ordered by LASTNAME%s (BYNAME), down to the last of the rows and back (%lld read): "
      "%+.1f MiB (%.3f x the raw fetch's memory of every row); down %.3f s (%.3f x the raw "
      "fetch), longest step %.1f ms; down and back %.3f s (%.3f x), longest step %.1f ms; "
      "back: %lld statements, at most %lld in a step of 256 rows\n",
      label.constData(), descending ? " desc" : "", static_cast<long long>(named->rows), mib,
      mib / rawMiB, named->secondsDown, named->secondsDown / raw, named->longestDown * 1000.0,
      named->seconds, named->seconds / raw, named->longestStep * 1000.0,
      static_cast<long long>(named->statementsBack),
      static_cast<long long>(named->mostStatementsBack));
  return named->longestStep * 1000.0;
}

struct TableFacts {
  qint64 rows = 0;
  int lastEmpNo = 0;
  unsigned messageLength = 0;
  unsigned messageLengthWithDbKey = 0;
};

TableFacts ReadTableFacts(const QString& path) {
  RawSession session(path.toLocal8Bit().toStdString());
  TableFacts facts;
  facts.rows = RawScalar(session, "select count(*) from EMPLOYEE");
  facts.lastEmpNo = static_cast<int>(RawScalar(session, "select max(EMPNO) from EMPLOYEE"));
  facts.messageLength = RawCursor(session, kEmployeeQuery).MessageLength();
  facts.messageLengthWithDbKey =
      RawCursor(session, "select e.*, e.RDB$DB_KEY from EMPLOYEE e order by EMPNO").MessageLength();
  return facts;
}

// The best of `repeats` runs of one figure, for every contender that could be measured; run
// gets the contender and its index in kContenderNames.
Figure Time(const QString& name, std::vector<std::unique_ptr<Contender>>& contenders,
            const std::function<double(Contender&, int)>& run, QStringList& errors,
            int repeats = kRepeats) {
  Figure figure{name, QStringLiteral("ms")};
  std::fprintf(stderr, "measuring %s\n", qPrintable(name));
  double* cells[] = {&figure.raw, &figure.ours, &figure.qt};
  for (std::size_t i = 0; i < contenders.size(); ++i) {
    if (!contenders[i]) continue;
    double best = std::numeric_limits<double>::infinity();
    QString error;
    const bool ok = Guarded(
        [&] {
          for (int repeat = 0; repeat < repeats; ++repeat)
            best = std::min(best, run(*contenders[i], int(i)));
        },
        error);
    if (ok) {
      *cells[i] = best * 1000;
    } else {
      errors << QStringLiteral("%1, %2: %3").arg(kContenderNames[int(i)], name, error);
    }
  }
  return figure;
}

// One of our own figures, shown against the raw fetch of every row.
Figure TimeOurs(const QString& name, Contender* ours, const std::function<double(Contender&)>& run,
                QStringList& errors) {
  Figure figure{name, QStringLiteral("ms")};
  std::fprintf(stderr, "measuring %s\n", qPrintable(name));
  if (!ours) return figure;
  double best = std::numeric_limits<double>::infinity();
  QString error;
  if (Guarded(
          [&] {
            for (int i = 0; i < kRepeats; ++i) best = std::min(best, run(*ours));
          },
          error))
    figure.ours = best * 1000;
  else
    errors << QStringLiteral("ours, %1: %2").arg(name, error);
  return figure;
}

int RunBenchmark(const QString& path) {
  QStringList errors;
  TableFacts facts;
  QString error;
  if (!Guarded([&] { facts = ReadTableFacts(path); }, error)) {
    std::fprintf(stderr, "cannot read EMPLOYEE of %s: %s\n", qPrintable(path), qPrintable(error));
    return 1;
  }
  std::printf("Database %s: EMPLOYEE has %lld rows, last EMPNO %d; best of %d runs (%d for (a)).\n",
              qPrintable(path), static_cast<long long>(facts.rows), facts.lastEmpNo, kRepeats,
              kQuickRepeats);

  std::printf(
      "\nResident memory, each contender in its own process (engine cache filled first):\n");
  Figure memory{QStringLiteral("(f) memory per fetched row"), QStringLiteral("B/row")};
  memory.raw = MemoryPerRow(path, "raw", errors);
  memory.ours = MemoryPerRow(path, "ours", errors);
  memory.qt = MemoryPerRow(path, "qt", errors);
  std::printf("  raw message length of an EMPLOYEE row: %u bytes (%u with RDB$DB_KEY)\n",
              facts.messageLength, facts.messageLengthWithDbKey);
  const auto afterLast = ChildMemory(path, "ours", "--memory-last", errors);
  const double lastMiB =
      afterLast ? (afterLast->bytesAfter - afterLast->bytesBefore) / 1048576.0 : NAN;
  // Paging down every row as a user does: rows far behind the screen are let go.
  const auto scrolled = ChildMemory(path, "ours", "--memory-scroll", errors);
  const auto rawEveryRow = ChildMemory(path, "raw", "--memory", errors);
  const double scrolledMiB =
      scrolled ? (scrolled->bytesAfter - scrolled->bytesBefore) / 1048576.0 : NAN;
  const double rawMiB =
      rawEveryRow ? (rawEveryRow->bytesAfter - rawEveryRow->bytesBefore) / 1048576.0 : NAN;

  std::vector<std::unique_ptr<Contender>> contenders;
  for (const QString& name : kContenderNames) {
    std::unique_ptr<Contender> contender;
    if (!Guarded([&] { contender = MakeContender(name, path); }, error)) {
      errors << QStringLiteral("%1, connect: %2").arg(name, error);
    }
    contenders.push_back(std::move(contender));
  }

  const int refreshRow = static_cast<int>(std::min<qint64>(kRefreshRow, facts.rows - 1));
  qint64 fetched[3] = {0, 0, 0};
  int salaryStep = 0;
  std::vector<Figure> figures;
  figures.push_back(Time(
      QStringLiteral("(a) open + first %1 rows").arg(kFirstScreenRows), contenders,
      [](Contender& c, int) { return c.OpenFirstScreen(kFirstScreenRows); }, errors,
      kQuickRepeats));
  figures.push_back(Time(
      QStringLiteral("(b) fetch of every row"), contenders,
      [&](Contender& c, int index) { return c.FetchAll(fetched[index]); }, errors));
  figures.push_back(Time(
      QStringLiteral("(c) Locate EMPNO %1").arg(facts.lastEmpNo), contenders,
      [&](Contender& c, int) { return c.LocateEmpNo(facts.lastEmpNo); }, errors));
  figures.push_back(Time(
      QStringLiteral("(d) Refresh keeping row %1").arg(refreshRow), contenders,
      [&](Contender& c, int) { return c.RefreshAt(refreshRow); }, errors));
  // Each contender changes its own employee (EMPNO 1, 2, 3), so none waits on another's lock.
  figures.push_back(Time(
      QStringLiteral("(e) post one row + commit"), contenders,
      [&](Contender& c, int index) {
        return c.PostSalary(index + 1, 1000.0 + 0.25 * ++salaryStep);
      },
      errors));
  figures.push_back(memory);
  // Ours only, each against the raw fetch of every row.
  Contender* ours = contenders[1].get();
  const int nearEnd = facts.lastEmpNo - 1000;
  std::vector<Figure> far;
  far.push_back(TimeOurs(
      QStringLiteral("(g) Last"), ours, [](Contender& c) { return c.Last(); }, errors));
  far.push_back(TimeOurs(
      QStringLiteral("(h) Locate EMPNO %1").arg(nearEnd), ours,
      [&](Contender& c) { return c.LocateEmpNo(nearEnd); }, errors));
  far.push_back(TimeOurs(
      QStringLiteral("(i) record post EMPNO %1 + refresh").arg(nearEnd), ours,
      [&](Contender& c) { return c.PostThroughRecordModule(nearEnd, 2000.0 + ++salaryStep); },
      errors));
  for (Figure& f : far) f.raw = figures[1].raw;  // the raw fetch of every row
  contenders.clear();

  for (int i = 0; i < 3; ++i) {
    if (fetched[i] != 0 && fetched[i] != facts.rows) {
      errors << QStringLiteral("%1 fetched %2 rows, the table has %3")
                    .arg(kContenderNames[i])
                    .arg(fetched[i])
                    .arg(facts.rows);
    }
  }

  std::printf("\n");
  PrintFigures(figures);
  std::printf("\nOurs against the raw fetch of every row (the raw column):\n");
  PrintFigures(far);
  std::printf("(j) resident memory after Last, above the opened table: %.1f MiB\n", lastMiB);
  if (scrolled)
    std::printf(
        "(k) paged down to the last of %lld rows: +%.1f MiB (%.3f x the raw fetch's memory of "
        "every row, %.1f MiB), %.3f s in all (%.3f x the raw fetch), longest page %.1f ms\n",
        static_cast<long long>(scrolled->rows), scrolledMiB, scrolledMiB / rawMiB, rawMiB,
        scrolled->seconds, scrolled->seconds / (figures[1].raw / 1000.0),
        scrolled->longestStep * 1000.0);
  const double sortedMiB = PrintSortedScroll(path, "(l)", figures[1].raw, rawMiB, errors);
  const double nameStepMs = PrintNameScroll(path, "(m)", figures[1].raw, rawMiB, errors);
  const Figure& open = figures[0];
  const Figure& fetch = figures[1];
  std::printf("\nTargets:\n");
  PrintTargets({
      {QStringLiteral("fetch of every row, ours/raw"), fetch.ours / fetch.raw, 1.2, true},
      {QStringLiteral("fetch of every row, qt/ours"), fetch.qt / fetch.ours, 2.5, false},
      {QStringLiteral("open + first screen, ours/raw"), open.ours / open.raw, 1.5, true},
      {QStringLiteral("memory per row, ours/raw message"), memory.ours / facts.messageLength, 0.5,
       true},
      {QStringLiteral("Last, ours/raw fetch"), far[0].ours / far[0].raw, 0.05, true},
      {QStringLiteral("Locate near the end, ours/raw fetch"), far[1].ours / far[1].raw, 0.05, true},
      {QStringLiteral("record post + refresh, ours/raw fetch"), far[2].ours / far[2].raw, 0.05,
       true},
      {QStringLiteral("memory after Last (MiB)"), lastMiB, 50, true},
      {QStringLiteral("memory after paging down every row (MiB)"), scrolledMiB, 50, true},
      {QStringLiteral("memory after scrolling every row down and back, SALARY (MiB)"), sortedMiB,
       50, true},
      {QStringLiteral("longest page while paging down (ms)"),
       scrolled ? scrolled->longestStep * 1000.0 : NAN, 100, true},
      {QStringLiteral("longest step scrolling the name order down and back (ms)"), nameStepMs, 100,
       true},
  });
  // Ours fetches through the same API as the raw contender and cannot be much faster than it:
  // Qt's model against the raw fetch is about as far as qt/ours can go.
  std::printf("      fetch of every row, qt/raw: %.3f (about the most qt/ours can reach)\n",
              fetch.qt / fetch.raw);
  RunGridFigures(path, fetch.raw, errors);
  RunFindFigures(path, fetch.raw, errors);
  RunFindNextFigures(path, fetch.raw, errors);
  RunSortedEndsFigures(path, fetch.raw, errors);
  PrintErrors(errors);
  return 0;
}

// A database on a server ("127.0.0.1/port:file") as given; a file of this machine by its
// absolute path, as the benchmark's child processes run elsewhere.
QString DatabaseName(const QString& given) {
  static const QRegularExpression onServer(QStringLiteral("^[^/:]+(/[0-9]+)?:"));
  return onServer.match(given).hasMatch() ? given : QFileInfo(given).absoluteFilePath();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() == 3 &&
      (args[1] == "--memory" || args[1] == "--memory-last" || args[1] == "--memory-scroll") &&
      kContenderNames.contains(args[2])) {
    return RunMemoryChild(DatabaseName(args[0]), args[2], args[1]);
  }
  if (args.size() == 2 &&
      (args[1] == "--find" || args[1] == "--find-typed" || args[1] == "--find-next" ||
       args[1] == "--grid" || args[1] == "--scroll-sorted" || args[1] == "--scroll-names" ||
       args[1] == "--names-descending" || args[1] == "--sorted-ends")) {
    // The find, sort and far-row figures (or the grid's, or the scroll in an order the engine
    // sorts) alone, against a raw fetch of every row in this run.
    const QString path = DatabaseName(args[0]);
    double rawMs = std::numeric_limits<double>::infinity();
    QStringList errors;
    QString error;
    if (!Guarded(
            [&] {
              RawSession session(path.toLocal8Bit().toStdString());
              for (int repeat = 0; repeat < 3; ++repeat) {
                RawCursor cursor(session, "SELECT * FROM EMPLOYEE");
                Stopwatch watch;
                cursor.Execute();
                while (cursor.Skip(4096) > 0) {
                }
                rawMs = std::min(rawMs, watch.Seconds() * 1000);
              }
            },
            error))
      errors << QStringLiteral("raw fetch: %1").arg(error);
    else if (args[1] == "--grid")
      RunGridFigures(path, rawMs, errors);
    else if (args[1] == "--find-next")
      RunFindNextFigures(path, rawMs, errors);
    else if (args[1] == "--sorted-ends")
      RunSortedEndsFigures(path, rawMs, errors);
    else if (args[1] == "--scroll-sorted" || args[1] == "--scroll-names" ||
             args[1] == "--names-descending") {
      const auto raw = ChildMemory(path, "raw", "--memory", errors);
      const QByteArray label =
          "Raw fetch of every row " + QByteArray::number(rawMs, 'f', 1) + " ms;";
      const double rawMiB = raw ? (raw->bytesAfter - raw->bytesBefore) / 1048576.0 : NAN;
      if (args[1] == "--scroll-sorted") {
        PrintSortedScroll(path, label, rawMs, rawMiB, errors);
      } else if (args[1] == "--scroll-names") {
        PrintNameScroll(path, label, rawMs, rawMiB, errors);
      } else {
        RunDescendingNameFigures(path, rawMs, errors);
        PrintNameScroll(path, label, rawMs, rawMiB, errors, true);
      }
    } else
      RunFindFigures(path, rawMs, errors, args[1] == "--find-typed");
    PrintErrors(errors);
    return errors.isEmpty() ? 0 : 1;
  }
  if (args.size() != 1) {
    std::fprintf(stderr,
                 "usage: dataset_bench <database.fdb> [--find | --find-typed | --find-next | "
                 "--grid | --scroll-sorted | --scroll-names | --names-descending | "
                 "--sorted-ends]\n");
    return 2;
  }
  return RunBenchmark(DatabaseName(args[0]));
}
