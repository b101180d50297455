/*
 * Measures typed searches, a sort without an index, and moves and saves far from the first screen,
 * relating most of them to the raw fetch time passed in. It first looks up the last name and the
 * highest employee number, which serve both as search input and as expected results. Typed
 * searches are timed call by call, the other steps as a whole, each repeat on a freshly opened
 * table. The per-key details are printed early; the summary and the targets follow only when
 * everything has been measured. All steps share one session, and the saves commit real changes
 * through it.
 */
#include "bench/FindFigures.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "bench/BenchReport.h"
#include "bench/Measuring.h"
#include "bench/OurSession.h"
#include "bench/RawFirebird.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/TableDataset.h"

namespace {

constexpr int kFirstScreen = 50;
// Counted runs; TimeStep makes one more, which it discards.
constexpr int kRepeats = 3;
constexpr int kSlice = 4000;  // as the grid's find bar steps

// Part of the preparation before timed work, and inside the timing only for the SALARY order,
// where filling the screen is what is measured.
void FirstScreen(TableDataset& table) {
  while (table.RowCount() < kFirstScreen && table.CanFetchMore())
    table.FetchMore(kFirstScreen - table.RowCount());
}

// Milliseconds of one typed search: the keys' answers added up, the same with every key's
// search run to its end (as if the typist paused after each key), and the longest call.
struct Typed {
  // Infinity lets the first run replace each value through std::min without a special case.
  double answersMs = std::numeric_limits<double>::infinity();
  double toTheEndMs = std::numeric_limits<double>::infinity();
  double longestMs = std::numeric_limits<double>::infinity();
  // Of the fastest run, per key: its answer, its steps added up, their count and the longest.
  struct Key {
    double answerMs = 0;
    double stepsMs = 0;
    int steps = 0;
    double longestStepMs = 0;
  };
  std::vector<Key> keys;
};

// Each repeat feeds the growing prefixes of text to StartFind and then drives FindStep until that
// key's search is over, timing every call separately. The check sees the table after the last key
// only, so a wrong stop on an earlier key goes unnoticed. Throws when the final search finds
// nothing or check rejects the row.
Typed TypeKeyByKey(OurSession& session, const SortOrder& order, const QString& field,
                   const QString& text, const std::function<bool(TableDataset&)>& check) {
  Typed best;
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    auto table = session.NewEmployees();
    table->Open();
    table->SetOrder(order);
    FirstScreen(*table);
    Dataset::FindProgress progress;
    double answers = 0;
    double steps = 0;
    double longest = 0;
    std::vector<Typed::Key> keys;
    // For "abc" the searches are "a", "ab" and "abc", all with the same progress object.
    for (qsizetype n = 1; n <= text.size(); ++n) {
      Typed::Key k;
      Stopwatch key;
      table->StartFind(progress, field, text.left(n));
      k.answerMs = key.Seconds() * 1000;
      answers += k.answerMs;
      longest = std::max(longest, k.answerMs);
      // When StartFind has already settled the search, the loop is skipped and the key keeps 0
      // steps.
      for (bool done = progress.Done(); !done;) {
        Stopwatch step;
        done = table->FindStep(progress, kSlice);
        const double ms = step.Seconds() * 1000;
        k.stepsMs += ms;
        ++k.steps;
        k.longestStepMs = std::max(k.longestStepMs, ms);
        // The longest call covers answers and steps alike, since either kind holds the window
        // while it runs.
        longest = std::max(longest, ms);
      }
      steps += k.stepsMs;
      keys.push_back(k);
    }
    if (!progress.Found() || !check(*table)) throw DatabaseError("the typed search went wrong");
    // Must come before toTheEndMs is lowered, or the comparison could never be true. With runs of
    // 40, 35 and 38 ms the second run's keys are kept.
    if (answers + steps < best.toTheEndMs) best.keys = keys;
    // Each minimum stands alone, so the kept keys need not add up to the smallest sum of answers.
    best.answersMs = std::min(best.answersMs, answers);
    best.toTheEndMs = std::min(best.toTheEndMs, answers + steps);
    best.longestMs = std::min(best.longestMs, longest);
  }
  return best;
}

// Milliseconds of one step on a freshly opened table, and the resident memory it added.
struct Step {
  double ms = std::numeric_limits<double>::infinity();
  double mib = 0;
};

// Times the step as one piece, on a table already ordered and showing its first screen. The step
// reports a wrong result by throwing, and its own checks are part of the measured time.
Step TimeStep(OurSession& session, const std::function<void(TableDataset&)>& step,
              const SortOrder& order = {}) {
  Step best;
  // The bound is inclusive: four runs, of which the first is dropped and three count.
  for (int repeat = 0; repeat <= kRepeats; ++repeat) {
    auto table = session.NewEmployees();
    table->Open();
    table->SetOrder(order);
    FirstScreen(*table);
    // Read after the first screen is in, so opening and ordering the table do not count as memory
    // the step added.
    const qint64 before = ResidentBytes();
    Stopwatch watch;
    step(*table);
    // The time is taken before resident memory is read again, which keeps that reading out of the
    // figure.
    const double ms = watch.Seconds() * 1000;
    // Bytes to MiB: a growth of 5242880 bytes gives 5. The result is negative when the process
    // shrank during the step.
    const double mib = double(ResidentBytes() - before) / 1048576.0;
    // The first run fills the engine's page cache; the others show what the step keeps.
    if (repeat == 0) continue;
    best.ms = std::min(best.ms, ms);
    // The first counted run assigns, because the initial 0 would win every minimum: growths of 3
    // and 2 MiB must give 2, not 0.
    best.mib = repeat == 1 ? mib : std::min(best.mib, mib);
  }
  return best;
}

// One raw session serves all repeats, each with a new cursor built before the stopwatch starts, so
// only Execute and the fetch of one row count. An empty result throws, as there would be no first
// row to compare with.
double RawFirstRowMs(const QString& path, const std::string& sql) {
  double best = std::numeric_limits<double>::infinity();
  RawSession session(path.toLocal8Bit().toStdString());
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    RawCursor cursor(session, sql);
    Stopwatch watch;
    cursor.Execute();
    cursor.Fetch(1);
    best = std::min(best, watch.Seconds() * 1000);
    if (cursor.RowCount() != 1) throw DatabaseError("the raw order gave no row");
  }
  return best;
}

void PrintKeys(const char* what, const QString& text, const Typed& typed) {
  std::printf("  %s, key by key (answer; the search's steps to its end: count, sum, longest):\n",
              what);
  for (size_t i = 0; i < typed.keys.size(); ++i) {
    const Typed::Key& k = typed.keys[i];
    // Entry i belongs to the prefix of i + 1 letters, so text must be the very string that was
    // typed: for "abcd", entry 2 is shown as "abc".
    std::printf("    %-18s %8.2f ms;  %4d steps %9.2f ms, longest %7.2f ms\n",
                qPrintable(QLatin1Char('"') + text.left(qsizetype(i) + 1) + QLatin1Char('"')),
                k.answerMs, k.steps, k.stepsMs, k.longestStepMs);
  }
}

}  // namespace

void RunFindFigures(const QString& path, double rawFetchAllMs, QStringList& errors,
                    bool typedOnly) {
  std::printf(
      "\nFind, sort and far rows (ours; ratio to the raw fetch of every row, %.1f ms; the "
      "longest single call beside each, which is what holds the window):\n",
      rawFetchAllMs);
  // Stays NaN when the raw query fails; the SALARY ratio then becomes NaN too and its target
  // prints as n/a.
  double rawSalaryMs = NAN;
  // This try has its own handler, so a failure of the raw order is noted and the other figures are
  // still measured.
  if (!typedOnly) try {
      rawSalaryMs = RawFirstRowMs(path, "SELECT * FROM EMPLOYEE ORDER BY SALARY");
    } catch (const std::exception& e) {
      errors << QStringLiteral("raw order by SALARY: %1").arg(QString::fromUtf8(e.what()));
    }
  try {
    OurSession session(path);
    QString lastName;
    int lastEmpNo = 0;
    {
      auto table = session.NewEmployees();
      table->Open();
      table->SetOrder({{"LASTNAME", true}});
      table->First();  // the order keeps the current row; its first row is the last name
      lastName = table->FieldByName("LASTNAME").Value().toString();
      // Back to the table order, whose last row supplies the number that the Last step must reach.
      table->SetOrder({});
      table->Last();
      lastEmpNo = table->FieldByName("EMPNO").Value().toInt();
    }
    // Typed as a clerk types it: in small letters, accents and all.
    const QString typedName = lastName.toLower();
    // Any row whose name begins with the typed text is accepted, so several employees sharing the
    // last name do no harm.
    auto nameFound = [&](TableDataset& t) {
      return t.FieldByName("LASTNAME").Value().toString().toLower().startsWith(typedName);
    };
    const Typed byName =
        TypeKeyByKey(session, {{"LASTNAME", false}}, "LASTNAME", typedName, nameFound);
    // The same text is typed again without the name order, to compare a search across rows that
    // are not sorted by the searched field.
    const Typed inTableOrder = TypeKeyByKey(session, {}, "LASTNAME", typedName, nameFound);
    std::printf("  last name typed: \"%s\"\n", qPrintable(typedName));
    PrintKeys("name order", typedName, byName);
    PrintKeys("table order", typedName, inTableOrder);
    if (typedOnly) {
      // The pairs hold pointers, so the results and their key lists are not copied.
      for (const auto& [what, typed] :
           {std::pair{"name order", &byName}, std::pair{"table order", &inTableOrder}})
        std::printf(
            "  %-12s answers %9.2f ms %.4f x, to the end %9.2f ms %.4f x, longest call "
            "%7.2f ms\n",
            what, typed->answersMs, typed->answersMs / rawFetchAllMs, typed->toTheEndMs,
            typed->toTheEndMs / rawFetchAllMs, typed->longestMs);
      // Leaves before any save, so a typed-only run changes no data; it prints no targets either.
      return;
    }
    // Caps the number at 999000: a highest number of 1000000 types "999000", one of 50000 types
    // "50000". The employee must exist, because Locate below looks for the same number.
    const QString empNo = QString::number(std::min(999000, lastEmpNo));
    // Unlike a name, the number must match in full; a longer one that merely starts with the typed
    // digits is rejected.
    const Typed number = TypeKeyByKey(session, {}, "EMPNO", empNo, [&](TableDataset& t) {
      return t.FieldByName("EMPNO").Value().toString() == empNo;
    });
    // The first screen in an order no index serves, against the engine's own first row.
    double salaryLongest = std::numeric_limits<double>::infinity();
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
      auto table = session.NewEmployees();
      table->Open();
      FirstScreen(*table);
      Stopwatch watch;
      // SetOrder keeps the current row, so First has to follow before the screen is filled from
      // the top. All three calls are timed together, hence this is one sum and not a single call.
      table->SetOrder({{"SALARY", false}});
      table->First();
      FirstScreen(*table);
      salaryLongest = std::min(salaryLongest, watch.Seconds() * 1000);
    }
    // 1000 below the highest number, but at least 1: 50000 gives 49000 and 400 gives 1.
    const int nearEnd = std::max(1, lastEmpNo - 1000);
    const Step last = TimeStep(session, [&](TableDataset& t) {
      t.Last();
      if (t.FieldByName("EMPNO").Value().toInt() != lastEmpNo)
        throw DatabaseError("Last did not reach the last employee");
    });
    const Step locate = TimeStep(session, [&](TableDataset& t) {
      if (!t.Locate("EMPNO", empNo.toInt())) throw DatabaseError("Locate did not find it");
    });
    // The same in the name order, which BYNAME walks with ties the key breaks.
    const SortOrder byNameOrder{{"LASTNAME", false}};
    QString lastByName;
    {
      auto table = session.NewEmployees();
      table->Open();
      // Turning all three columns round makes the name order's last row come first. The check
      // below holds only if the table, given LASTNAME alone, breaks ties by FIRSTNAME and then
      // EMPNO.
      table->SetOrder({{"LASTNAME", true}, {"FIRSTNAME", true}, {"EMPNO", true}});
      table->First();
      lastByName = table->FieldByName("EMPNO").Value().toString();
    }
    const Step lastInNameOrder = TimeStep(
        session,
        [&](TableDataset& t) {
          t.Last();
          if (t.FieldByName("EMPNO").Value().toString() != lastByName)
            throw DatabaseError("Last in the name order did not reach the last row");
        },
        byNameOrder);
    const Step locateInNameOrder = TimeStep(
        session,
        [&](TableDataset& t) {
          if (!t.Locate("EMPNO", empNo.toInt())) throw DatabaseError("Locate did not find it");
        },
        byNameOrder);
    // Shared by both save measurements, each of four runs with the discarded one, so the eight
    // saves write 3000.5 up to 3004 and none repeats the value before it.
    double salary = 3000;
    auto saveNearEnd = [&](TableDataset& t) {
      // A save near the end and the relocation after it, as the record module's refresh does.
      if (!t.Locate("EMPNO", nearEnd)) throw DatabaseError("Locate did not find it");
      t.Edit();
      t.FieldByName("SALARY").SetValue(salary += 0.5);
      t.Post();
      // The commit keeps the transaction, so the same table can be refreshed straight afterwards.
      session.transaction.CommitRetaining();
      t.Refresh();
      if (!t.Locate("EMPNO", nearEnd)) throw DatabaseError("the saved row was lost");
    };
    const Step save = TimeStep(session, saveNearEnd);
    const Step saveInNameOrder = TimeStep(session, saveNearEnd, byNameOrder);

    // Steps timed as a whole pass the same value as ms and longest; where such a step makes
    // several calls, that is an upper limit for the longest one.
    auto line = [&](const char* what, double ms, double longest, const QString& extra = {}) {
      std::printf("  %-58s %9.2f ms  %.4f x  longest call %7.2f ms%s\n", what, ms,
                  ms / rawFetchAllMs, longest, qPrintable(extra));
    };
    line("name order: the keys' answers", byName.answersMs, byName.longestMs);
    line("name order: every key's search to its end", byName.toTheEndMs, byName.longestMs);
    line("table order: the keys' answers", inTableOrder.answersMs, inTableOrder.longestMs);
    line("table order: every key's search to its end", inTableOrder.toTheEndMs,
         inTableOrder.longestMs);
    line(qPrintable(QStringLiteral("EMPNO %1 typed, key by key").arg(empNo)), number.toTheEndMs,
         number.longestMs);
    line("order by SALARY (no index), first screen", salaryLongest, salaryLongest,
         QStringLiteral(", engine's own first row %1 ms").arg(rawSalaryMs, 0, 'f', 2));
    line("Last (no descending index)", last.ms, last.ms,
         QStringLiteral(", +%1 MiB").arg(last.mib, 0, 'f', 1));
    line(qPrintable(QStringLiteral("Locate EMPNO %1").arg(empNo)), locate.ms, locate.ms,
         QStringLiteral(", +%1 MiB").arg(locate.mib, 0, 'f', 1));
    line(qPrintable(QStringLiteral("save EMPNO %1, re-read and found again").arg(nearEnd)), save.ms,
         save.ms, QStringLiteral(", +%1 MiB").arg(save.mib, 0, 'f', 1));
    line("name order: Last (BYNAME only, the key breaking ties)", lastInNameOrder.ms,
         lastInNameOrder.ms, QStringLiteral(", +%1 MiB").arg(lastInNameOrder.mib, 0, 'f', 1));
    line(qPrintable(QStringLiteral("name order: Locate EMPNO %1").arg(empNo)), locateInNameOrder.ms,
         locateInNameOrder.ms, QStringLiteral(", +%1 MiB").arg(locateInNameOrder.mib, 0, 'f', 1));
    line(qPrintable(
             QStringLiteral("name order: save EMPNO %1, re-read and found again").arg(nearEnd)),
         saveInNameOrder.ms, saveInNameOrder.ms,
         QStringLiteral(", +%1 MiB").arg(saveInNameOrder.mib, 0, 'f', 1));

    std::printf("\nFind, sort and far-row targets:\n");
    // The ratio limits scale with the raw fetch: at 200 ms, 0.05 allows 10 ms and 0.25 allows 50
    // ms. The typed searches also have a fixed limit on their longest call, which does not grow
    // with the table.
    PrintTargets({
        {QStringLiteral("name typed in the name order, longest call (ms)"), byName.longestMs, 100,
         true},
        {QStringLiteral("name typed in the name order, answers, ours/raw fetch all"),
         byName.answersMs / rawFetchAllMs, 0.25, true},
        {QStringLiteral("name typed in the table order, longest call (ms)"), inTableOrder.longestMs,
         100, true},
        {QStringLiteral("name typed in the table order, answers, ours/raw fetch all"),
         inTableOrder.answersMs / rawFetchAllMs, 0.25, true},
        {QStringLiteral("EMPNO typed, ours/raw fetch all"), number.toTheEndMs / rawFetchAllMs, 0.05,
         true},
        {QStringLiteral("SALARY first screen, ours/engine's first row"),
         salaryLongest / rawSalaryMs, 1.2, true},
        {QStringLiteral("Last, ours/raw fetch all"), last.ms / rawFetchAllMs, 0.05, true},
        {QStringLiteral("Locate near the end, ours/raw fetch all"), locate.ms / rawFetchAllMs, 0.05,
         true},
        {QStringLiteral("save near the end + relocation, ours/raw fetch all"),
         save.ms / rawFetchAllMs, 0.05, true},
        {QStringLiteral("save near the end + relocation in the name order, ours/raw fetch all"),
         saveInNameOrder.ms / rawFetchAllMs, 0.05, true},
        {QStringLiteral("Last in the name order, ours/raw fetch all"),
         lastInNameOrder.ms / rawFetchAllMs, 0.05, true},
        {QStringLiteral("Locate in the name order, ours/raw fetch all"),
         locateInNameOrder.ms / rawFetchAllMs, 0.05, true},
        {QStringLiteral("memory of Last, Locate, save (largest, MiB)"),
         std::max({last.mib, locate.mib, save.mib, lastInNameOrder.mib, locateInNameOrder.mib,
                   saveInNameOrder.mib}),
         5, true},
    });
  } catch (const std::exception& e) {
    // A failed check in any step lands here, before the summary and the targets are printed; at
    // most the per-key tables have appeared by then.
    errors << QStringLiteral("find figures: %1").arg(QString::fromUtf8(e.what()));
  }
}
