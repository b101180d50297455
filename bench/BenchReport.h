#pragma once
// Prints the benchmark's figures as a table with ratios to the limit, and its targets as
// PASS/MISS lines. Holds plain values only.

#include <QString>
#include <QStringList>
#include <cmath>
#include <vector>

// A figure of the three contenders; NaN where a contender could not be measured.
struct Figure {
  QString name;
  QString unit;  // "ms" or "B/row"
  double raw = NAN;
  double ours = NAN;
  double qt = NAN;
};

struct Target {
  QString description;
  double value = NAN;  // the measured ratio or figure
  double limit = 0;
  bool atMost = true;  // true: value <= limit passes; false: value >= limit passes
};

void PrintFigures(const std::vector<Figure>& figures);
void PrintTargets(const std::vector<Target>& targets);
void PrintErrors(const QStringList& errors);
