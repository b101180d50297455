#include "toolkit/db/DownwardCutLadder_p.h"

#include <QStringList>
#include <algorithm>

namespace {

using namespace downward;

// Jumps one search makes at most: a part of more rows than that below its upper bound is left
// to CutDownwards, which spells out its highest value.
constexpr int kMostJumps = 16;
// Cuts in a row the ladder could not serve after which a column is left to CutDownwards: its
// values tie in long groups, or lie too far below every upper bound the searches find.
constexpr int kMissesToGiveUp = 2;

using Bound = std::optional<Text>;  // a lower bound; none: no bound

class LadderCut {
 public:
  LadderCut(const std::vector<OrderColumn>& walked, const fb::Layout& layout, int longPiece,
            const WalkProbe& probe, DownwardLadder& ladder)
      : walked_(walked), layout_(layout), longPiece_(longPiece), probe_(probe), ladder_(ladder) {}

  std::optional<DownwardCutResult> Run(const SeekCondition& part, const char* anchor,
                                       SeekCondition& piece) {
    m_ = static_cast<size_t>(part.fixedColumns);
    base_.assign(anchor, anchor + layout_.length);
    std::vector<QVariant> held;
    for (size_t i = 0; i < m_; ++i) {
      const int column = walked_[i].column;
      // A held column the part takes no value of for is held null.
      if (std::find(part.params.begin(), part.params.end(), column) == part.params.end())
        ColumnOf(i).SetNull(base_.data(), true);
      held.push_back(ColumnOf(i).IsNull(base_.data()) ? QVariant()
                                                      : fb::Decode(ColumnOf(i), base_.data()));
    }
    Remember(part, held);
    if (level_->misses >= kMissesToGiveUp) return std::nullopt;
    const Text limit = Comparable(fb::Decode(ColumnOf(m_), base_.data()).toString());

    Bound rung;
    if (TakeBelow(limit, rung)) {
      piece = Range(rung, limit);
      return DownwardCutResult::Piece;
    }
    bool empty = false;
    std::optional<Text> upper = UpperBound(limit, empty);
    if (empty) return DownwardCutResult::Empty;
    if (!upper) return Missed(1);
    std::optional<std::vector<char>> jump;
    Bound from;
    bool found = Guess(*upper, from, jump);
    if (!found) {
      const SearchResult result = Search(*upper, from, jump);
      if (result == SearchResult::Empty) return DownwardCutResult::Empty;
      if (result == SearchResult::LongTies) return Missed(1);
      if (jump) {
        // A piece's rows from the bound on all hold one value: its ties are long.
        const std::optional<std::vector<char>> first = probe_(Range(from, *upper), 1);
        if (first && ValueOf(m_, first->data()) == ValueOf(m_, jump->data()))
          return Missed(kMissesToGiveUp);
        if (probe_(Range(from, *upper), kMostJumps * longPiece_)) return Missed(1);
      }
    }
    // Up the walk from there, a piece's rows at a time.
    std::vector<Bound> rungs{from};
    Bound at = from;
    for (int i = 0; i < kMostJumps && jump; ++i) {
      const Text value = Comparable(ValueOf(m_, jump->data()));
      if (value >= *upper || (at && value < *at)) throw OtherCollation{};
      if (at && value == *at) {
        // One value's ties fill a piece: the next column has to split them.
        level_->rungs.clear();
        return Missed(kMissesToGiveUp);
      }
      rungs.push_back(value);
      at = value;
      jump = probe_(Range(at, *upper), longPiece_);
    }
    level_->rungs = std::move(rungs);
    level_->ceiling = limit;
    if (jump) {
      // Still more than a piece below the upper bound: the rungs serve once the read is down
      // to them.
      level_->ceiling = *at;
      return Missed(1);
    }
    TakeBelow(limit, rung);
    piece = Range(rung, *upper);
    level_->misses = 0;
    return DownwardCutResult::Piece;
  }

 private:
  enum class SearchResult {
    Empty,
    Found,
    LongTies,  // the part's lowest value ties in more rows than a piece: not searched further
  };

  std::optional<DownwardCutResult> Missed(int count) {
    level_->misses += count;
    return std::nullopt;
  }

  const fb::Column& ColumnOf(size_t m) const {
    return layout_.columns[static_cast<size_t>(walked_[m].column)];
  }
  QString ValueOf(size_t m, const char* row) const {
    return fb::Decode(ColumnOf(m), row).toString();
  }

  // A ladder found for another part (another held value) serves nothing here.
  void Remember(const SeekCondition& part, const std::vector<QVariant>& held) {
    QStringList names;
    for (const OrderColumn& c : walked_) names << c.name;
    const QString walked = names.join(QLatin1Char(','));
    if (ladder_.walked != walked) {
      ladder_.Forget();
      ladder_.walked = walked;
    }
    ladder_.levels.resize(walked_.size());
    level_ = &ladder_.levels[m_];
    if (level_->part != part.sql || level_->held != held) {
      level_->part = part.sql;
      level_->held = held;
      level_->rungs.clear();
      level_->bottom.reset();
    }
  }

  // The highest rung below the limit, taken with those above it; false when none serves it.
  bool TakeBelow(const Text& limit, Bound& rung) {
    if (level_->rungs.empty() || limit > level_->ceiling) {
      level_->rungs.clear();
      return false;
    }
    while (!level_->rungs.empty()) {
      rung = level_->rungs.back();
      level_->rungs.pop_back();
      if (!rung || *rung < limit) {
        if (rung) level_->ceiling = *rung;
        if (level_->rungs.empty()) level_->bottom = rung;
        return true;
      }
    }
    return false;
  }

  // The held rows whose column lies from the lower bound up to below the upper one.
  SeekCondition Range(const Bound& from, const Text& below) const {
    SeekCondition range = Held();
    const QString name = QuotedName(walked_[m_].name);
    if (from) {
      range.sql += QStringLiteral(" and ") + name + QStringLiteral(" >= ?");
      range.values.push_back(QVariant(ToQString(*from)));
    }
    range.sql += QStringLiteral(" and ") + name + QStringLiteral(" < ?");
    range.values.push_back(QVariant(ToQString(below)));
    return range;
  }

  // The held rows whose column holds a value from the bound up.
  SeekCondition From(const Bound& from) const {
    SeekCondition rows = Held();
    const QString name = QuotedName(walked_[m_].name);
    if (from) {
      rows.sql += QStringLiteral(" and ") + name + QStringLiteral(" >= ?");
      rows.values.push_back(QVariant(ToQString(*from)));
    } else {
      rows.sql += QStringLiteral(" and ") + name + QStringLiteral(" is not null");
    }
    return rows;
  }

  // The held rows whose column holds the value.
  SeekCondition Tied(const Text& value) const {
    SeekCondition rows = Held();
    rows.sql += QStringLiteral(" and ") + QuotedName(walked_[m_].name) + QStringLiteral(" = ?");
    rows.values.push_back(QVariant(ToQString(value)));
    return rows;
  }

  // The rows holding the anchor's values in the columns before the part's.
  SeekCondition Held() const { return HeldValues(walked_, layout_, base_, m_); }

  bool Long(const Bound& from, const Text& below, std::optional<std::vector<char>>& row) const {
    row = probe_(Range(from, below), longPiece_);
    return row.has_value();
  }
  bool Any(const Bound& from, const Text& below) const {
    return probe_(Range(from, below), 1).has_value();
  }

  // Whether the first value from the bound up lies below the limit. Asked without an upper
  // bound: a strict bound at a value makes the engine walk all of that value's ties, even to
  // find that nothing lies below them.
  bool BelowLimit(const Bound& from, const Text& limit) const {
    const std::optional<std::vector<char>> row = probe_(From(from), 1);
    if (!row) return false;
    const Text value = Comparable(ValueOf(m_, row->data()));
    if (from && value < *from) throw OtherCollation{};
    return value < limit;
  }

  // A text that no value lies at or above below the limit: the rungs' last one, or the
  // limit's longest beginning with a value below it followed by its next character, where
  // the engine walks no value's ties. None: no row lies below the limit (empty), or only the
  // limit itself would do and its ties are long (the part is left to CutDownwards).
  std::optional<Text> UpperBound(const Text& limit, bool& empty) {
    empty = false;
    const Bound bottom = level_->bottom;
    level_->bottom.reset();
    if (bottom && *bottom <= limit && (*bottom == limit || !BelowLimit(bottom, limit)))
      return *bottom;
    if (!BelowLimit(std::nullopt, limit)) {
      empty = true;
      return std::nullopt;
    }
    size_t low = 0;
    size_t high = limit.size();  // beginnings of this length have no value below the limit
    while (low + 1 < high) {
      const size_t mid = low + (high - low) / 2;
      if (BelowLimit(limit.substr(0, mid), limit))
        low = mid;
      else
        high = mid;
    }
    if (high < limit.size()) return limit.substr(0, high);
    // The limit itself: its ties are walked by every probe below it.
    if (probe_(Tied(limit), longPiece_)) return std::nullopt;
    return limit;
  }

  // The last search's step down again, below this upper bound, taken when it holds a few
  // pieces' rows at most.
  bool Guess(const Text& upper, Bound& from, std::optional<std::vector<char>>& jump) {
    if (level_->step == 0 || upper.size() < level_->stepAt) return false;
    const size_t at = upper.size() - level_->stepAt;
    const char32_t c = upper[at];
    if (c <= kSpace + level_->step || (c - level_->step >= 0xD800 && c - level_->step < 0xE000))
      return false;
    Text guess = upper.substr(0, at);
    guess.push_back(c - level_->step);
    if (probe_(Range(guess, upper), 4 * longPiece_)) return false;
    if (!Long(guess, upper, jump) && !Any(guess, upper)) return false;
    from = guess;
    return true;
  }

  // The highest bound below the upper one with at least a piece's rows up to it: first the
  // longest beginning of the upper bound that has, then the highest character after it.
  SearchResult Search(const Text& upper, Bound& from, std::optional<std::vector<char>>& jump) {
    level_->step = 0;
    from.reset();
    if (!Long(std::nullopt, upper, jump)) {
      // Fewer rows than a piece below it: one piece, when there is a row at all.
      return Any(std::nullopt, upper) ? SearchResult::Found : SearchResult::Empty;
    }
    // Each search probe walks a piece's rows: where the values tie in groups that long, the
    // spelled-out cut asks less.
    const std::optional<std::vector<char>> lowest = probe_(Range(std::nullopt, upper), 1);
    if (lowest && ValueOf(m_, lowest->data()) == ValueOf(m_, jump->data()))
      return SearchResult::LongTies;
    std::optional<std::vector<char>> row;
    size_t low = 0;  // long from this beginning on
    size_t high = upper.size();
    while (low + 1 < high) {
      const size_t mid = low + (high - low) / 2;
      if (Long(upper.substr(0, mid), upper, row)) {
        low = mid;
        jump = std::move(row);
      } else {
        high = mid;
      }
    }
    const Text beginning = upper.substr(0, low);
    if (low > 0) from = beginning;
    char32_t below = kSpace;  // the beginning itself: long
    char32_t above = upper[low];
    while (below + 1 < above) {
      char32_t mid = below + (above - below) / 2;
      if (mid >= 0xD800 && mid < 0xE000) {
        // No character is a surrogate.
        mid = below < 0xD7FF ? 0xD7FF : 0xE000;
        if (mid >= above) break;
      }
      Text text = beginning;
      text.push_back(mid);
      if (Long(text, upper, row)) {
        below = mid;
        from = text;
        jump = std::move(row);
      } else {
        above = mid;
      }
    }
    if (below > kSpace) {
      level_->stepAt = upper.size() - low;  // from the end: the next upper bound is as deep
      level_->step = upper[low] - below;
    }
    return SearchResult::Found;
  }

  const std::vector<OrderColumn>& walked_;
  const fb::Layout& layout_;
  const int longPiece_;
  const WalkProbe& probe_;
  DownwardLadder& ladder_;
  DownwardLadderLevel* level_ = nullptr;  // the ladder of the part's column
  size_t m_ = 0;
  std::vector<char> base_;  // the anchor, its held columns as the part holds them
};

}  // namespace

std::optional<DownwardCutResult> CutDownwardsByLadder(const std::vector<OrderColumn>& walked,
                                                      const fb::Layout& layout,
                                                      const SeekCondition& part, const char* anchor,
                                                      int longPiece, const WalkProbe& probe,
                                                      DownwardLadder& ladder,
                                                      SeekCondition& piece) {
  if (!anchor || part.params.empty() || static_cast<size_t>(part.fixedColumns) >= walked.size() ||
      part.params.back() != walked[static_cast<size_t>(part.fixedColumns)].column)
    return std::nullopt;
  for (const OrderColumn& c : walked) {
    const fb::Column& column = layout.columns[static_cast<size_t>(c.column)];
    if (c.descending || (column.sqlType != SQL_VARYING && column.sqlType != SQL_TEXT) ||
        column.IsOctets() || column.IsUntypedText() || column.chars <= 0)
      return std::nullopt;
  }
  const fb::Column& bounded =
      layout.columns[static_cast<size_t>(walked[static_cast<size_t>(part.fixedColumns)].column)];
  if (bounded.IsNull(anchor)) return std::nullopt;
  try {
    return LadderCut(walked, layout, longPiece, probe, ladder).Run(part, anchor, piece);
  } catch (const OtherCollation&) {
    ladder.Forget();
    return std::nullopt;
  }
}
