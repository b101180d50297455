#pragma once
// Private to the data layer: the search backwards in an order whose first column is a text
// column going up, walked by an index that may walk only upwards. Reading the rows against the
// index would make the engine sort every row before the current one, so the match is placed by
// probes up the index alone: from value to value over those that cannot match (see
// FoldedBound_p.h), and from one run of matching values to the next. Every text that begins
// with a match's matching beginning matches too, so each run is one range of values.

#include <QString>
#include <vector>

class DatasetCore;

struct MatchBefore {
  enum class Kind {
    None,        // no row before the limit matches
    JustBefore,  // the row just before `next` in the order is the last match before the limit
    Unsure,      // the index walk does not follow the order of code points: ask otherwise
    AtTop,       // no limit given: the row at the top of the walk is the last match
  };
  Kind kind = Kind::None;
  std::vector<char> next;  // a row of the layout
};

// Where the last row before limit (a row of the layout) whose text in the column, folded,
// starts with folded lies. In an order going down the walk, "before" is up the walk (after in
// the order); with no limit (nullptr): the last such row of all up the walk.
MatchBefore LastMatchBefore(DatasetCore& d, int column, const QString& folded, const char* limit);
