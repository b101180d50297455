#pragma once
// Private to the data layer: the highest rows of a part of an order whose leading text columns
// come up an index that walks only upwards, found by asking for rows from lower bounds alone.
//
// On this engine a strict upper bound on a leading column of a compound index still walks every
// row holding the bound's value, and reading down means sorting all the rows below it. So the
// values just below the bound are found by probes "column >= text" that each read one row
// (the longest beginning of the bound that still has a value below it, then that value's
// further characters, highest first), and only a short piece of rows is left to sort: a range
// of values up to the highest one, or the ties of one value of every walked column.
//
// Text compares as the engine's binary collations do: by code point, trailing spaces ignored.

#include <functional>
#include <optional>
#include <vector>

#include "toolkit/db/KeyedOrder_p.h"

enum class DownwardCutResult {
  NotCut,  // the part is read as it is (not text, or an order these probes cannot follow)
  Empty,   // no row of the part has a value in the column
  Piece,   // piece holds the part's highest rows
};

// The nth row (from 1) of the condition's rows up the walk, or none.
using WalkProbe = std::function<std::optional<std::vector<char>>(const SeekCondition&, int nth)>;

// The part's highest rows as one piece. walked: the index's columns, all upwards; the part
// holds the anchor's values in its first fixedColumns walked columns and, when bounded, the
// values below the anchor's in the next. A piece's "?" take the values of piece.bound and then
// piece.values.
DownwardCutResult CutDownwards(const std::vector<OrderColumn>& walked, const fb::Layout& layout,
                               const SeekCondition& part, const char* anchor, bool bounded,
                               int longPiece, const WalkProbe& probe, SeekCondition& piece);

// The rows holding the base row's values (a message of the layout) in the first `count` walked
// columns, nulls as "is null"; the piece's "?" take base's values.
SeekCondition HeldValues(const std::vector<OrderColumn>& walked, const fb::Layout& layout,
                         const std::vector<char>& base, size_t count);
