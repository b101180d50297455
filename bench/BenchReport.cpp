/*
 * Turns measured doubles into fixed-width text on standard output, with NaN standing for a missing
 * measurement: the number helpers show it as a dash, and a target without a value gets a verdict
 * of its own. The table's heading and its data rows go through the same row printer, which keeps
 * their columns aligned.
 */
#include "bench/BenchReport.h"

#include <cstdio>

namespace {

QString Value(double value) {
  if (std::isnan(value)) return QStringLiteral("-");
  // Three decimals below 10, one from there on: 0.1234 gives 0.123 and 123.456 gives 123.5.
  return QString::number(value, 'f', value < 10 ? 3 : 1);
}

QString Ratio(double numerator, double denominator) {
  if (std::isnan(numerator) || std::isnan(denominator) || denominator <= 0) {
    return QStringLiteral("-");
  }
  return QString::number(numerator / denominator, 'f', 2);
}

void PrintRow(const QString& name, const QString& unit, const QString& raw, const QString& ours,
              const QString& qt, const QString& oursToRaw, const QString& qtToOurs) {
  std::printf("%-34s %-6s %12s %12s %12s %9s %9s\n", qPrintable(name), qPrintable(unit),
              qPrintable(raw), qPrintable(ours), qPrintable(qt), qPrintable(oursToRaw),
              qPrintable(qtToOurs));
}

}  // namespace

void PrintFigures(const std::vector<Figure>& figures) {
  PrintRow("figure", "unit", "raw", "ours", "qt", "ours/raw", "qt/ours");
  // The rule spans each column plus its leading space, 34 + 7 + 39 + 20 = 100, so it must follow
  // the widths in PrintRow.
  std::printf("%s\n", QString(34 + 7 + 13 * 3 + 10 * 2, QLatin1Char('-')).toLatin1().constData());
  for (const Figure& f : figures) {
    PrintRow(f.name, f.unit, Value(f.raw), Value(f.ours), Value(f.qt), Ratio(f.ours, f.raw),
             Ratio(f.qt, f.ours));
  }
}

void PrintTargets(const std::vector<Target>& targets) {
  for (const Target& t : targets) {
    const char* verdict = "n/a ";
    // NaN fails both comparisons, so without this test a missing value would read as MISS.
    if (!std::isnan(t.value)) {
      const bool pass = t.atMost ? t.value <= t.limit : t.value >= t.limit;
      verdict = pass ? "PASS" : "MISS";
    }
    std::printf("%s  %s: %s (target %s %s)\n", verdict, qPrintable(t.description),
                qPrintable(Value(t.value)), t.atMost ? "<=" : ">=",
                qPrintable(QString::number(t.limit, 'f', t.limit < 10 ? 2 : 0)));
  }
}

void PrintErrors(const QStringList& errors) {
  if (errors.isEmpty()) return;
  std::printf("\nErrors:\n");
  for (const QString& error : errors) std::printf("  %s\n", qPrintable(error));
}
