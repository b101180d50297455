#pragma once
// Private to the data layer: reading a part down against an index that walks only upwards, by
// a ladder of lower bounds about a piece's rows apart, found by jumps up the walk ("the row
// that many rows on from a bound") and kept from one cut to the next. A read back then asks
// the engine a few times per ladder, where spelling out each piece's highest value takes a
// probe or more per character. Only parts bounded on a text column (the values below the
// anchor's) go so; CutDownwards reads the others, and columns whose values tie in groups
// longer than a piece.

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

#include "toolkit/db/DownwardCutText_p.h"
#include "toolkit/db/DownwardCut_p.h"

// What the cuts of one walked column keep: each column's parts come in turn as a read goes
// down (the ties of a value, then the values below it), and each keeps its own ladder.
struct DownwardLadderLevel {
  QString part;                // the part's condition
  std::vector<QVariant> held;  // and the values it holds in the columns before
  // Lower bounds, lowest first; none: no bound (every value below the next one).
  std::vector<std::optional<downward::Text>> rungs;
  downward::Text ceiling;  // the rungs serve limits up to this one
  // The last rung taken when no other was left: the next cut's upper bound, when no value
  // lies between it and that cut's limit.
  std::optional<downward::Text> bottom;
  // The last search's lower bound lay this many code points below its upper one, at the
  // character this far from its end: the first guess of the next one.
  size_t stepAt = 0;
  char32_t step = 0;
  // Cuts in a row it could not serve (its values tie in long groups: as many as give up).
  int misses = 0;
};

struct DownwardLadder {
  QString walked;  // the walked columns it was found for
  std::vector<DownwardLadderLevel> levels;

  void Forget() { *this = DownwardLadder(); }
};

// The part's highest rows as one piece, below the anchor's value in the part's first free
// walked column; none when the part is not cut so (CutDownwards cuts it then).
std::optional<DownwardCutResult> CutDownwardsByLadder(const std::vector<OrderColumn>& walked,
                                                      const fb::Layout& layout,
                                                      const SeekCondition& part, const char* anchor,
                                                      int longPiece, const WalkProbe& probe,
                                                      DownwardLadder& ladder, SeekCondition& piece);
