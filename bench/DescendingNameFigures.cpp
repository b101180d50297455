/*
 * Times grid steps in the descending name order and checks that each one really arrived. A raw
 * session first supplies the expected end rows, then every step runs several times on freshly
 * opened tables of one shared session, and its best time is printed at once. The steps time
 * themselves, so their preparation and most of their checks stay outside the stopwatch. A typed
 * search for the order's last name closes the run.
 */
#include "bench/DescendingNameFigures.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

#include "bench/Measuring.h"
#include "bench/OurSession.h"
#include "bench/RawFirebird.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/TableDataset.h"

namespace {

constexpr int kRepeats = 3;
constexpr int kFirstScreen = 50;

const SortOrder kDescending{{"LASTNAME", true}};

// Asks for just the shortfall, 20 more when 30 rows are held, until the screen is full; a table
// shorter than the screen ends the loop through CanFetchMore.
void FirstScreen(TableDataset& table) {
  while (table.RowCount() < kFirstScreen && table.CanFetchMore())
    table.FetchMore(kFirstScreen - table.RowCount());
}

int EmpNo(TableDataset& table) {
  return table.FieldByName("EMPNO").Value().toInt();
}

// The best of the runs of one step on a table opened and ordered as the grid is; the step
// returns the seconds its own call took and checks what it reached.
double Best(OurSession& session, const std::function<double(TableDataset&)>& step) {
  double best = std::numeric_limits<double>::infinity();
  for (int i = 0; i < kRepeats; ++i) {
    auto table = session.NewEmployees();
    table->Open();
    table->SetOrder(kDescending);
    FirstScreen(*table);
    best = std::min(best, step(*table));
  }
  return best;
}

// Both figures derive from seconds: 0.005 s against a raw fetch of 200 ms prints 5.00 ms and
// 0.0250 x.
void Print(const char* name, double seconds, double rawMs) {
  std::printf("  %-44s %9.2f ms  %.4f x the raw fetch (one call: %.2f ms)\n", name, seconds * 1000,
              seconds * 1000 / rawMs, seconds * 1000);
}

constexpr int kSlice = 4000;  // as the grid's find bar steps

// The last name of the order's last row (the lowest, the farthest from the first screen)
// typed key by key in small letters, each key's search run to its end: the answers, the
// steps, and the longest call of the best run.
void TypeTheLastName(OurSession& session, double rawMs) {
  QString name;
  {
    // The name is read through a table of its own, gone before the timed runs, so they start from
    // freshly opened ones.
    auto table = session.NewEmployees();
    table->Open();
    table->SetOrder(kDescending);
    table->Last();
    name = table->FieldByName("LASTNAME").Value().toString().toLower();
  }
  double bestAnswers = std::numeric_limits<double>::infinity();
  double bestTotal = bestAnswers;
  double bestLongest = bestAnswers;
  for (int i = 0; i < kRepeats; ++i) {
    auto table = session.NewEmployees();
    table->Open();
    table->SetOrder(kDescending);
    // Setting the order keeps the current row, so First is needed to start the search from the
    // order's beginning.
    table->First();
    FirstScreen(*table);
    // One progress object serves all keys of a run; each StartFind receives it again with a prefix
    // one letter longer.
    Dataset::FindProgress progress;
    double answers = 0;
    double total = 0;
    double longest = 0;
    for (qsizetype n = 1; n <= name.size(); ++n) {
      Stopwatch key;
      table->StartFind(progress, "LASTNAME", name.left(n));
      const double answer = key.Seconds();
      // An answer counts in both sums, a later step only in the total. Answers of 2 and 3 ms with
      // steps of 10 and 4 ms give 5 ms of answers, 19 ms in total and a longest call of 10 ms.
      answers += answer;
      total += answer;
      longest = std::max(longest, answer);
      while (!progress.Done()) {
        Stopwatch step;
        table->FindStep(progress, kSlice);
        total += step.Seconds();
        longest = std::max(longest, step.Seconds());
      }
    }
    // Judged once, after the last key: the search must have found something and the current row
    // must begin with the whole typed name.
    if (!progress.Found() ||
        !table->FieldByName("LASTNAME").Value().toString().toLower().startsWith(name))
      throw DatabaseError("the typed search went wrong");
    // The three minima are taken separately, so the printed figures may come from different runs.
    bestAnswers = std::min(bestAnswers, answers);
    bestTotal = std::min(bestTotal, total);
    bestLongest = std::min(bestLongest, longest);
  }
  std::printf(
      "  \"%s\" typed key by key: answers %.2f ms (%.4f x), to each key's end %.2f ms "
      "(%.4f x), longest call %.2f ms\n",
      qPrintable(name), bestAnswers * 1000, bestAnswers * 1000 / rawMs, bestTotal * 1000,
      bestTotal * 1000 / rawMs, bestLongest * 1000);
}

}  // namespace

void RunDescendingNameFigures(const QString& path, double rawFetchAllMs, QStringList& errors) {
  std::printf(
      "LASTNAME descending through the ascending BYNAME (raw fetch of every row %.1f ms):\n",
      rawFetchAllMs);
  try {
    int first = 0;
    int last = 0;
    int lastEmpNo = 0;
    {
      // The ends of the order as the engine's own sorts give them (nulls last going down).
      RawSession raw(path.toLocal8Bit().toStdString());
      lastEmpNo = static_cast<int>(RawScalar(raw, "select max(EMPNO) from EMPLOYEE"));
      // FIRSTNAME and EMPNO single out one row among equal last names. The dataset is ordered by
      // LASTNAME alone, so the later checks pass only if it breaks ties the same way.
      first = static_cast<int>(RawScalar(raw,
                                         "select first 1 EMPNO from EMPLOYEE order by "
                                         "LASTNAME desc, FIRSTNAME desc, EMPNO desc"));
      // The last row of the descending order is the first of the fully reversed one.
      last = static_cast<int>(
          RawScalar(raw, "select first 1 EMPNO from EMPLOYEE order by LASTNAME, FIRSTNAME, EMPNO"));
    }
    OurSession session(path);
    // The click keeps the current row (the table order's first) and reads the screen around
    // it; Primero then reads the order's first screen.
    const double open = Best(session, [&](TableDataset& table) {
      // Undoes the order that Best has already set, so that the timed SetOrder below is a real
      // change of order.
      table.SetOrder({});
      FirstScreen(table);
      const int current = EmpNo(table);
      Stopwatch watch;
      table.SetOrder(kDescending);
      FirstScreen(table);
      const double seconds = watch.Seconds();
      if (EmpNo(table) != current) throw DatabaseError("the click lost the current row");
      return seconds;
    });
    Print("title click, the current row's screen", open, rawFetchAllMs);
    // Best hands over the table already ordered, but still on the row that was current before; the
    // timed part is the move to the top.
    const double top = Best(session, [&](TableDataset& table) {
      Stopwatch watch;
      table.First();
      FirstScreen(table);
      const double seconds = watch.Seconds();
      if (EmpNo(table) != first) throw DatabaseError("the first row is not the order's first");
      return seconds;
    });
    Print("First, the first screen", top, rawFetchAllMs);
    const double ultimo = Best(session, [&](TableDataset& table) {
      Stopwatch watch;
      table.Last();
      const double seconds = watch.Seconds();
      // Reaching Eof alone would not prove which row is current, so the number is compared with
      // the engine's answer too.
      if (!table.Eof() || EmpNo(table) != last) throw DatabaseError("Last did not reach the end");
      return seconds;
    });
    Print("Last", ultimo, rawFetchAllMs);
    const double primero = Best(session, [&](TableDataset& table) {
      // Going to the end is preparation; only the way back is timed.
      table.Last();
      Stopwatch watch;
      table.First();
      const double seconds = watch.Seconds();
      if (EmpNo(table) != first) throw DatabaseError("First did not come back to the start");
      return seconds;
    });
    Print("First after Last", primero, rawFetchAllMs);
    // A highest number of 50000 gives 49000. An employee with exactly this number must exist, or
    // Locate's check throws and ends the run.
    const int nearEnd = lastEmpNo - 1000;
    const double locate = Best(session, [&](TableDataset& table) {
      Stopwatch watch;
      const bool found = table.Locate("EMPNO", nearEnd);
      const double seconds = watch.Seconds();
      if (!found || EmpNo(table) != nearEnd) throw DatabaseError("Locate did not find the EMPNO");
      return seconds;
    });
    Print(qPrintable(QStringLiteral("Locate EMPNO %1").arg(nearEnd)), locate, rawFetchAllMs);
    double salary = 3000;
    const double save = Best(session, [&](TableDataset& table) {
      if (!table.Locate("EMPNO", nearEnd)) throw DatabaseError("EMPNO not found");
      table.Edit();
      // The variable outlives the single runs, so each one writes a new salary: 3000.5, 3001,
      // 3001.5. Finding the row and editing it stay untimed.
      table.FieldByName("SALARY").SetValue(salary += 0.5);
      Stopwatch watch;
      table.Post();
      // Commits while keeping the transaction, so the open table can go on and be refreshed within
      // it.
      session.transaction.CommitRetaining();
      table.Refresh();
      const double seconds = watch.Seconds();
      if (EmpNo(table) != nearEnd) throw DatabaseError("the save lost the row");
      return seconds;
    });
    Print(qPrintable(QStringLiteral("save EMPNO %1 + commit + refresh").arg(nearEnd)), save,
          rawFetchAllMs);
    TypeTheLastName(session, rawFetchAllMs);
  } catch (const std::exception& e) {
    // The first failure skips the remaining steps; figures printed before it stay on the output.
    errors << QStringLiteral("descending names: %1").arg(QString::fromUtf8(e.what()));
  }
}
