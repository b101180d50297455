#pragma once
// Private to the data layer: the search onwards in an order whose first column is a text column
// going up an index: from the row it starts at to the next match by probes of the index, from
// value to value over those that cannot match (see FoldedBound_p.h), instead of comparing every
// row between them.

#include <QString>
#include <vector>

class DatasetCore;

struct MatchAfter {
  enum class Kind {
    None,    // no row after the limit matches
    Found,   // row is the first match after the limit
    Unsure,  // the index walk does not follow the order of code points: ask otherwise
  };
  Kind kind = Kind::None;
  std::vector<char> row;  // a row of the layout
};

// The first row after limit (a row of the layout) whose text in the column, folded, starts with
// folded.
MatchAfter FirstMatchAfter(DatasetCore& d, int column, const QString& folded, const char* limit);
