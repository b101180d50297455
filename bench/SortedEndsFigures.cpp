/*
 * Times how soon the two ends of the SALARY order are reached, first by the engine through raw
 * cursors, then by TableDataset. The raw part also finds the EMPNO at each end, and the dataset
 * figures check against these that they landed on the right row. Each dataset scenario starts from
 * a new table, so the scrolling of one does not help the next. The raw fetch time passed in is the
 * yardstick for every printed ratio.
 */
#include "bench/SortedEndsFigures.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "bench/Measuring.h"
#include "bench/OurSession.h"
#include "bench/RawFirebird.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/TableDataset.h"

namespace {

constexpr int kFirstScreen = 50;
constexpr int kRepeats = 3;

// Only SALARY is named, but the checks compare with order by SALARY, EMPNO, so rows of equal
// salary have to come in EMPNO order for them to pass.
const SortOrder kBySalary{{"SALARY", false}};

// Asks only for what is missing, and again if a call brings less: with 20 rows held it asks for
// 30. A shorter table ends the loop through CanFetchMore().
void FirstScreen(TableDataset& table) {
  while (table.RowCount() < kFirstScreen && table.CanFetchMore())
    table.FetchMore(kFirstScreen - table.RowCount());
}

int EmpNo(TableDataset& table) {
  return table.FieldByName("EMPNO").Value().toInt();
}

// Takes seconds and longest in seconds but rawMs in milliseconds: 0.05 s against a raw fetch of
// 400 ms prints 50.00 ms and 0.1250.
void Print(const QString& name, double seconds, double rawMs, double longest) {
  std::printf("  %-58s %9.2f ms  %.4f x the raw fetch, longest call %.2f ms\n", qPrintable(name),
              seconds * 1000, seconds * 1000 / rawMs, longest * 1000);
}

// The engine's own time to the first row of a select, the best of a few runs.
double RawFirstRow(RawSession& raw, const char* sql) {
  double best = std::numeric_limits<double>::infinity();
  for (int i = 0; i < kRepeats; ++i) {
    RawCursor cursor(raw, sql);
    // Started after the cursor is prepared, so the figure holds the execution and the first row's
    // arrival, not the prepare.
    Stopwatch watch;
    cursor.Execute();
    cursor.Skip(1);
    best = std::min(best, watch.Seconds());
  }
  return best;
}

// A table dataset ordered by SALARY with its first screen read, as after the title click.
std::unique_ptr<TableDataset> Ordered(OurSession& session) {
  auto table = session.NewEmployees();
  table->Open();
  table->SetOrder(kBySalary);
  FirstScreen(*table);
  return table;
}

// Down as a grid's screen goes with the current row (256 rows a step) until `rows` rows lie
// before the held ones, or to the end (rows < 0); returns the longest step.
double ScrollDown(TableDataset& table, qint64 rows) {
  double longest = 0;
  // With rows = 0 no step is taken and the table stays on its first screen; with a negative value
  // only the end stops the loop.
  while (table.CanFetchMore() && (rows < 0 || table.RowsBeforeWindow(false) < rows)) {
    Stopwatch step;
    table.FetchMore(256);
    table.MoveTo(table.RowCount() - 1);
    longest = std::max(longest, step.Seconds());
  }
  return longest;
}

// Reading on through the rows ahead to the end, as Ultimo would by the open sorted cursor;
// returns the seconds, the longest call in `longest`.
double ReadOn(TableDataset& table, double& longest) {
  Stopwatch watch;
  longest = 0;
  // Unlike ScrollDown(), this leaves the current row where it is and only fetches ahead.
  while (table.CanFetchMore()) {
    Stopwatch step;
    table.FetchMore(4096);
    longest = std::max(longest, step.Seconds());
  }
  return watch.Seconds();
}

}  // namespace

void RunSortedEndsFigures(const QString& path, double rawFetchAllMs, QStringList& errors) {
  std::printf("SALARY order, sorted by the engine (raw fetch of every row %.1f ms):\n",
              rawFetchAllMs);
  try {
    int first = 0;
    int last = 0;
    {
      RawSession raw(path.toLocal8Bit().toStdString());
      first = static_cast<int>(
          RawScalar(raw, "select first 1 EMPNO from EMPLOYEE order by SALARY, EMPNO"));
      // Both columns are reversed, the tie-breaker too, so the first row here is exactly the last
      // one of the ascending order.
      last = static_cast<int>(
          RawScalar(raw, "select first 1 EMPNO from EMPLOYEE order by SALARY desc, EMPNO desc"));
      const double up = RawFirstRow(raw, "select * from EMPLOYEE order by SALARY, EMPNO");
      Print("engine: first row of order by SALARY", up, rawFetchAllMs, up);
      const double down =
          RawFirstRow(raw, "select * from EMPLOYEE order by SALARY desc, EMPNO desc");
      Print("engine: first row of order by SALARY desc", down, rawFetchAllMs, down);
      // Skip() drops each row, so this is the cost of sorting and delivering them all without
      // keeping any.
      RawCursor every(raw, "select * from EMPLOYEE order by SALARY, EMPNO");
      Stopwatch watch;
      every.Execute();
      while (every.Skip(4096) > 0) {
      }
      Print("engine: every row of order by SALARY", watch.Seconds(), rawFetchAllMs,
            watch.Seconds());
    }
    // The raw session's block has ended by now, so its attachment is closed before this one opens.
    OurSession session(path);
    double click = std::numeric_limits<double>::infinity();
    for (int i = 0; i < kRepeats; ++i) {
      auto table = session.NewEmployees();
      table->Open();
      // Opening the table in its initial order is left out; the watch covers the change of order,
      // the move to the first row and the screen's rows.
      Stopwatch watch;
      table->SetOrder(kBySalary);
      table->First();
      FirstScreen(*table);
      click = std::min(click, watch.Seconds());
      // Each check comes after its time has been taken, so reading the field costs the figure
      // nothing.
      if (EmpNo(*table) != first) throw DatabaseError("the first screen is not the order's");
    }
    Print("ours: title click and Primero, the first screen", click, rawFetchAllMs, click);
    // The -1 makes ScrollDown() run to the end of the table.
    for (const qint64 down : {qint64(200000), qint64(-1)}) {
      const QString where =
          down < 0 ? QStringLiteral("all the way down") : QStringLiteral("%1 rows down").arg(down);
      auto table = Ordered(session);
      const double scrolled = ScrollDown(*table, down);
      std::printf("  (scrolled %s, longest step %.2f ms)\n", qPrintable(where), scrolled * 1000);
      Stopwatch watch;
      table->First();
      FirstScreen(*table);
      const double primero = watch.Seconds();
      if (!table->Bof() || EmpNo(*table) != first) throw DatabaseError("First missed the start");
      Print("ours: Primero after scrolling " + where, primero, rawFetchAllMs, primero);
      // Runs on the same table as the Primero before it, so the figure depends on what the scroll
      // and First() left there; the block below takes Last() from a table that has read only its
      // first screen.
      Stopwatch again;
      table->Last();
      const double ultimo = again.Seconds();
      if (!table->Eof() || EmpNo(*table) != last) throw DatabaseError("Last missed the end");
      Print("ours: Ultimo after that Primero", ultimo, rawFetchAllMs, ultimo);
    }
    {
      auto table = Ordered(session);
      Stopwatch watch;
      table->Last();
      const double ultimo = watch.Seconds();
      if (!table->Eof() || EmpNo(*table) != last) throw DatabaseError("Last missed the end");
      Print("ours: Ultimo from the first screen (a new descending sort)", ultimo, rawFetchAllMs,
            ultimo);
    }
    // Each start row gets a new table. If the table has fewer rows than the start asked for,
    // ScrollDown() stops at the end and ReadOn() has nothing left to time.
    for (const qint64 down : {qint64(0), qint64(200000), qint64(800000)}) {
      auto table = Ordered(session);
      ScrollDown(*table, down);
      double longest = 0;
      const double on = ReadOn(*table, longest);
      Print(QStringLiteral("ours: reading on the open cursor to the end from row %1").arg(down), on,
            rawFetchAllMs, longest);
    }
  } catch (const std::exception& e) {
    // An error or a failed check skips the figures still to come and leaves one line for the
    // report; those already printed stand.
    errors << QStringLiteral("sorted ends: %1").arg(QString::fromUtf8(e.what()));
  }
}
