/*
 * Times five jobs of a grid on EMPLOYEE and prints them as one block. Best hands each job a newly
 * opened table with its first screen read, a running stopwatch and a place for the seconds; the
 * job restarts the stopwatch after its own preparation and stores the time itself. The results are
 * printed once all five are measured, so an exception in one of them leaves just the heading and a
 * line in errors.
 */
#include "bench/GridFigures.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

#include "bench/BenchReport.h"
#include "bench/Measuring.h"
#include "bench/OurSession.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/TableDataset.h"
#include "toolkit/ui/CsvExport.h"

namespace {

constexpr int kFirstScreen = 50;
constexpr int kRepeats = 3;

void FirstScreen(TableDataset& table) {
  // Asks for what is missing, 20 rows when 30 are there, and stops early on a table with fewer
  // rows than a screen.
  while (table.RowCount() < kFirstScreen && table.CanFetchMore())
    table.FetchMore(kFirstScreen - table.RowCount());
}

// Best of kRepeats, in milliseconds; the work gets a freshly opened table.
double Best(OurSession& session,
            const std::function<void(TableDataset&, Stopwatch&, double&)>& run) {
  double best = std::numeric_limits<double>::infinity();
  for (int i = 0; i < kRepeats; ++i) {
    auto table = session.NewEmployees();
    table->Open();
    FirstScreen(*table);
    double seconds = 0;
    Stopwatch watch;
    // The job has to set seconds: left at 0, it would win as the best time.
    run(*table, watch, seconds);
    best = std::min(best, seconds * 1000);
  }
  return best;
}

}  // namespace

void RunGridFigures(const QString& path, double rawFetchAllMs, QStringList& errors) {
  std::printf("\nGrid figures (ours; ratio to the raw fetch of every row, %.1f ms):\n",
              rawFetchAllMs);
  try {
    OurSession session(path);
    QString lastName;
    {
      auto table = session.NewEmployees();
      table->Open();
      table->SetOrder({{"LASTNAME", true}});
      table->First();  // the order keeps the current row; its first row is the last name
      lastName = table->FieldByName("LASTNAME").Value().toString();
    }
    const double byName = Best(session, [](TableDataset& t, Stopwatch& w, double& s) {
      w = Stopwatch();
      t.SetOrder({{"LASTNAME", false}});
      t.First();
      FirstScreen(t);
      s = w.Seconds();
    });
    const double bySalary = Best(session, [](TableDataset& t, Stopwatch& w, double& s) {
      w = Stopwatch();
      t.SetOrder({{"SALARY", false}});
      t.First();
      FirstScreen(t);
      s = w.Seconds();
    });
    // Ultimo in that order, then scrolling back ten screens: the engine sorts for the read
    // back from the end, and the screens before come from the same read.
    const double salaryBack = Best(session, [](TableDataset& t, Stopwatch& w, double& s) {
      t.SetOrder({{"SALARY", false}});
      t.First();
      // The order and First come before the clock, which covers Last and ten reads asking for 500
      // rows back in total.
      w = Stopwatch();
      t.Last();
      for (int screen = 0; screen < 10; ++screen) t.FetchBefore(kFirstScreen);
      s = w.Seconds();
    });
    // The first screen ordered by last name, then typing the last one of all.
    double found = 0;
    const double find = Best(session, [&](TableDataset& t, Stopwatch& w, double& s) {
      t.SetOrder({{"LASTNAME", false}});
      t.First();
      FirstScreen(t);
      w = Stopwatch();
      if (!t.FindFirst("LASTNAME", lastName.toLower())) throw DatabaseError("not found");
      s = w.Seconds();
      // The row's place in the whole order: 900 rows before the window and a RecNo of 20 give 920.
      // Taken after the time is stored, so working it out adds nothing to the figure.
      found = static_cast<double>(t.RowsBeforeWindow(true) + t.RecNo());
    });
    QTemporaryDir dir;
    // The largest growth seen over all repeats, while exportMs is the fastest repeat's time, so
    // the two may come from different runs.
    qint64 peak = 0;
    qint64 rows = 0;
    const double exportMs = Best(session, [&](TableDataset& t, Stopwatch& w, double& s) {
      const qint64 before = ResidentBytes();
      w = Stopwatch();
      // The memory is sampled inside the timed export, so reading it counts in the time.
      rows = ExportCsv(t, dir.filePath("employees.csv"), [&](qint64) {
        peak = std::max(peak, ResidentBytes() - before);
        return true;
      });
      s = w.Seconds();
    });
    std::printf("  order by LASTNAME (index BYNAME) + first %d rows:        %9.2f ms  %.4f x\n",
                kFirstScreen, byName, byName / rawFetchAllMs);
    std::printf("  order by SALARY (no index) + first %d rows:       %9.2f ms  %.4f x\n",
                kFirstScreen, bySalary, bySalary / rawFetchAllMs);
    // The 10 is written apart from the loop count in salaryBack and has to change with it.
    std::printf("  order by SALARY, Last, then %d screens back:     %9.2f ms  %.4f x\n", 10,
                salaryBack, salaryBack / rawFetchAllMs);
    std::printf("  find \"%s\" (row %.0f) from the first screen:    %9.2f ms  %.4f x\n",
                qPrintable(lastName.toLower()), found, find, find / rawFetchAllMs);
    std::printf(
        "  CSV export of %lld rows:                      %9.2f ms  %.4f x, peak RSS growth "
        "%.1f MiB\n",
        static_cast<long long>(rows), exportMs, exportMs / rawFetchAllMs, double(peak) / 1048576);
    std::printf("\nGrid targets:\n");
    // Each value is a ratio: 150 ms against a raw fetch of 2000 ms is 0.075, under the 0.1. The
    // SALARY figures and the memory have no target.
    PrintTargets({
        {QStringLiteral("indexed order + first screen, ours/raw fetch all"), byName / rawFetchAllMs,
         0.1, true},
        {QStringLiteral("find of the last last name, ours/raw fetch all"), find / rawFetchAllMs,
         0.25, true},
        {QStringLiteral("CSV export, ours/raw fetch all"), exportMs / rawFetchAllMs, 1.5, true},
    });
  } catch (const std::exception& e) {
    errors << QStringLiteral("grid figures: %1").arg(QString::fromUtf8(e.what()));
  }
}
