/*
 * Times single find-next calls and a typed search over EMPLOYEE, first in the LASTNAME order, then
 * in the SALARY order. The rows to land on come from selects run through FirstValue; TimeFind
 * opens a table for each run, places it with setUp outside the clock, times one call and compares
 * the EMPNO reached. TypeKeyByKey times the typed search, which runs in slices. All of it shares
 * one OurSession, and an exception ends the measuring, goes into errors and leaves the targets
 * gathered so far to be printed.
 */
#include "bench/FindNextFigures.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

#include "bench/BenchReport.h"
#include "bench/Measuring.h"
#include "bench/OurSession.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Statement.h"
#include "toolkit/db/TableDataset.h"

namespace {

// TimeFind runs 0, 1 and 2 and counts the last two; the typed search runs exactly twice and counts
// both.
constexpr int kRepeats = 2;
constexpr int kSlice = 4000;  // as the grid's find bar steps

// The first value of a plain select, for checking where a search landed.
QVariant FirstValue(OurSession& session, const QString& sql, const QVariant& param = {}) {
  Statement statement(session.database, session.transaction, sql);
  if (param.isValid()) statement.SetParam(0, param);
  // No row gives an invalid QVariant, whose toInt() is 0, the value TimeFind takes as nothing to
  // be found.
  return statement.Fetch() ? statement.ColumnValue(0) : QVariant();
}

// The fastest of a few runs of one find on a freshly opened table, milliseconds; throws when
// it lands anywhere but on expected (0: nothing found).
double TimeFind(OurSession& session, const SortOrder& order,
                const std::function<void(TableDataset&)>& setUp,
                const std::function<bool(TableDataset&)>& find, int expected) {
  double best = std::numeric_limits<double>::infinity();
  for (int repeat = 0; repeat <= kRepeats; ++repeat) {
    auto table = session.NewEmployees();
    table->Open();
    table->SetOrder(order);
    // The order is set first because setUp places the row by it, and the clock starts only after
    // both.
    setUp(*table);
    Stopwatch watch;
    const bool found = find(*table);
    const double ms = watch.Seconds() * 1000;
    const int at = table->FieldByName("EMPNO").Value().toInt();
    // With 0 expected, a miss passes whatever the current row is and a hit throws; with 42
    // expected, a miss throws and so does a hit on 17.
    if (found != (expected != 0) || (found && at != expected))
      throw DatabaseError(
          QStringLiteral("find-next landed on %1 instead of %2").arg(at).arg(expected));
    if (repeat > 0) best = std::min(best, ms);  // the first run fills the page cache
  }
  return best;
}

// A typed search key by key to its end: the keys' answers added up, and the longest call.
struct Typed {
  double toTheEndMs = 0;
  double longestMs = 0;
  QStringList keys;  // per key: its answer, its steps added up and their count
};

// Types the text as its growing prefixes, "abc" as a, ab and abc, and carries one progress through
// all of them. Each key's search is run to its end before the next key starts.
Typed TypeKeyByKey(TableDataset& table, const QString& text) {
  Typed typed;
  Dataset::FindProgress progress;
  for (qsizetype n = 1; n <= text.size(); ++n) {
    Stopwatch key;
    table.StartFind(progress, "LASTNAME", text.left(n));
    double ms = key.Seconds() * 1000;
    const double answerMs = ms;
    typed.toTheEndMs += ms;
    typed.longestMs = std::max(typed.longestMs, ms);
    double stepsMs = 0;
    int steps = 0;
    // StartFind may already have the answer, which leaves 0 steps. The count also goes up after
    // the call that finishes, so it equals the calls of FindStep.
    for (bool done = progress.Done(); !done; ++steps) {
      Stopwatch step;
      done = table.FindStep(progress, kSlice);
      ms = step.Seconds() * 1000;
      stepsMs += ms;
      typed.toTheEndMs += ms;
      // The longest is taken per call, not per key: a start of 3 ms and steps of 20 and 15 ms add
      // 38 to the total but give 20 here.
      typed.longestMs = std::max(typed.longestMs, ms);
    }
    typed.keys << QStringLiteral("    %1 %2 ms; %3 steps %4 ms")
                      .arg(QLatin1Char('"') + text.left(n) + QLatin1Char('"'), -20)
                      .arg(answerMs, 8, 'f', 2)
                      .arg(steps, 4)
                      .arg(stepsMs, 9, 'f', 2);
  }
  if (!progress.Found()) throw DatabaseError("the typed search found nothing");
  return typed;
}

}  // namespace

void RunFindNextFigures(const QString& path, double rawFetchAllMs, QStringList& errors) {
  std::printf(
      "\nFind-next (ours; ratio to the raw fetch of every row, %.1f ms; each find-next is one "
      "call, its time the longest):\n",
      rawFetchAllMs);
  auto line = [&](const char* what, double ms, double longest) {
    std::printf("  %-62s %9.2f ms  %.4f x  longest call %7.2f ms\n", what, ms, ms / rawFetchAllMs,
                longest);
  };
  std::vector<Target> targets;
  try {
    OurSession session(path);
    QStringList names;
    {
      Statement distinct(session.database, session.transaction,
                         "select distinct LASTNAME from EMPLOYEE where LASTNAME is not null "
                         "order by 1");
      while (distinct.Fetch()) names << distinct.ColumnValue(0).toString();
    }
    // With two names, index 1 and the last would be the same name; three are the least that keep
    // second and top apart.
    if (names.size() < 3) throw DatabaseError("too few last names for the find-next figures");
    const QString top = names.last();
    const QString second = names.at(1);
    const SortOrder byName{{"LASTNAME", false}};
    // Every column runs downwards, so the select's first row is the last one of the table's name
    // order. FIRSTNAME and EMPNO have to break ties as the table does, or the check names another
    // row of the same name.
    const QString nameOrder = QStringLiteral("order by LASTNAME desc, FIRSTNAME desc, EMPNO desc");
    auto firstOf = [&](TableDataset& t, const QString& name) {
      if (!t.FindFirst("LASTNAME", name)) throw DatabaseError("the name to start from is missing");
    };
    // From the first row of the highest name back to the last row of the second one.
    const int lastOfSecond =
        FirstValue(
            session,
            QStringLiteral("select first 1 EMPNO from EMPLOYEE where LASTNAME = ? ") + nameOrder,
            second)
            .toInt();
    // The text is in lower case while the names are as stored, so the find has to ignore case. The
    // last argument false searches backwards, true forwards.
    const double overNames = TimeFind(
        session, byName, [&](TableDataset& t) { firstOf(t, top); },
        [&](TableDataset& t) { return t.FindNext("LASTNAME", second.toLower(), false); },
        lastOfSecond);
    // From the last row back to the one before it, of the same name.
    const int beforeLast = FirstValue(session, QStringLiteral("select first 1 skip 1 EMPNO from "
                                                              "EMPLOYEE ") +
                                                   nameOrder)
                               .toInt();
    // Skipping one row of the reversed order gives the row before the last. It has to bear the
    // highest name as well: with a single row of that name the find has no match and TimeFind
    // throws.
    const double withinName = TimeFind(
        session, byName, [&](TableDataset& t) { t.Last(); },
        [&](TableDataset& t) { return t.FindNext("LASTNAME", top.toLower(), false); }, beforeLast);
    // From the first row of the highest name: nothing of that name before it.
    const double noneBefore = TimeFind(
        session, byName, [&](TableDataset& t) { firstOf(t, top); },
        [&](TableDataset& t) { return t.FindNext("LASTNAME", top.toLower(), false); }, 0);
    // From the last row of the second name: nothing of that name after it.
    const double noneAfter = TimeFind(
        session, byName,
        [&](TableDataset& t) {
          // FindFirst would stop at the first row of the name, so the last one is reached by its
          // EMPNO.
          if (!t.Locate("EMPNO", lastOfSecond))
            throw DatabaseError("the row to start from is missing");
        },
        [&](TableDataset& t) { return t.FindNext("LASTNAME", second.toLower(), true); }, 0);
    line("name order: F3 with no match after the current row", noneAfter, noneAfter);
    line("name order: Shift+F3 over the names between to the last row of another", overNames,
         overNames);
    line("name order: Shift+F3 from the last row to the one before it", withinName, withinName);
    line("name order: Shift+F3 with no match before the current row", noneBefore, noneBefore);
    const double nameLongest = std::max({overNames, withinName, noneBefore, noneAfter});
    targets.push_back({QStringLiteral("F3 and Shift+F3 in the name order, longest call (ms)"),
                       nameLongest, 100, true});

    // In an order the engine sorts: a middle name typed key by key, then F3 and Shift+F3.
    const SortOrder bySalary{{"SALARY", false}};
    const QString middle = names.at(names.size() / 2);
    const QString salaryOrder = QStringLiteral("order by SALARY, EMPNO");
    Typed typed;
    typed.toTheEndMs = typed.longestMs = std::numeric_limits<double>::infinity();
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
      auto table = session.NewEmployees();
      table->Open();
      table->SetOrder(bySalary);
      const Typed run = TypeKeyByKey(*table, middle.toLower());
      // Compared before the minimum below is updated; afterwards run could no longer be the
      // smaller one.
      if (run.toTheEndMs < typed.toTheEndMs) typed.keys = run.keys;
      typed.toTheEndMs = std::min(typed.toTheEndMs, run.toTheEndMs);
      // The two minima are taken separately: runs of 120 ms with a longest call of 30 and 100 ms
      // with 40 give 100 and 30, with the keys of the second run.
      typed.longestMs = std::min(typed.longestMs, run.longestMs);
    }
    const QVariant firstEmpNo = FirstValue(
        session,
        QStringLiteral("select first 1 EMPNO from EMPLOYEE where LASTNAME = ? ") + salaryOrder,
        middle);
    // A name with one row gives 0 here, so next would expect no match; the setup of back then
    // throws for want of a second one.
    const int secondEmpNo =
        FirstValue(session,
                   QStringLiteral("select first 1 skip 1 EMPNO from EMPLOYEE where LASTNAME = ? ") +
                       salaryOrder,
                   middle)
            .toInt();
    const double next = TimeFind(
        session, bySalary, [&](TableDataset& t) { firstOf(t, middle); },
        [&](TableDataset& t) { return t.FindNext("LASTNAME", middle.toLower(), true); },
        secondEmpNo);
    const double back = TimeFind(
        session, bySalary,
        [&](TableDataset& t) {
          // Goes on to the second match outside the clock, so that just the way back is timed.
          firstOf(t, middle);
          if (!t.FindNext("LASTNAME", middle, true)) throw DatabaseError("no second match");
        },
        [&](TableDataset& t) { return t.FindNext("LASTNAME", middle.toLower(), false); },
        firstEmpNo.toInt());
    line(qPrintable(QStringLiteral("SALARY order: \"%1\" typed, every key to its end")
                        .arg(middle.toLower())),
         typed.toTheEndMs, typed.longestMs);
    for (const QString& key : typed.keys) std::printf("%s\n", qPrintable(key));
    line("SALARY order: F3 to the second match", next, next);
    line("SALARY order: Shift+F3 back to the first match", back, back);
    targets.push_back({QStringLiteral("name typed in the SALARY order, longest call (ms)"),
                       typed.longestMs, 100, true});
    targets.push_back({QStringLiteral("F3 and Shift+F3 in the SALARY order, longest call (ms)"),
                       std::max(next, back), 100, true});
  } catch (const std::exception& e) {
    errors << QStringLiteral("find-next figures: %1").arg(QString::fromUtf8(e.what()));
  }
  std::printf("\nFind-next targets:\n");
  PrintTargets(targets);
}
