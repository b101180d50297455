#include "toolkit/db/DownwardCut_p.h"

#include <QStringList>
#include <algorithm>
#include <string>

#include "toolkit/db/DownwardCutText_p.h"

namespace {

using namespace downward;

class Descent {
 public:
  Descent(const std::vector<OrderColumn>& walked, const fb::Layout& layout, int longPiece,
          const WalkProbe& probe)
      : walked_(walked), layout_(layout), longPiece_(longPiece), probe_(probe) {}

  DownwardCutResult Run(const SeekCondition& part, const char* anchor, bool bounded,
                        SeekCondition& piece) {
    base_ = anchor ? std::vector<char>(anchor, anchor + layout_.length)
                   : std::vector<char>(layout_.length, 0);
    // A held column the part takes no value of for is held null (its rows after the values).
    for (int i = 0; i < part.fixedColumns; ++i) {
      const int column = walked_[static_cast<size_t>(i)].column;
      if (std::find(part.params.begin(), part.params.end(), column) == part.params.end())
        ColumnOf(static_cast<size_t>(i)).SetNull(base_.data(), true);
    }
    std::optional<Text> limit;
    if (bounded) limit = Comparable(ValueOf(part.fixedColumns, base_.data()));
    for (size_t m = static_cast<size_t>(part.fixedColumns); m < walked_.size(); ++m) {
      const fb::Column& column = ColumnOf(m);
      Text prefix;
      char32_t below = kPastLast;  // the next character after the prefix lies below this
      if (limit) {
        if (!HasValueBelow(m, Text(), *limit)) return DownwardCutResult::Empty;
        // The longest beginning of the limit that some value below the limit starts with.
        size_t low = 0;
        size_t high = limit->size();  // beginnings shorter than this
        while (low + 1 < high) {
          const size_t mid = low + (high - low) / 2;
          if (HasValueBelow(m, limit->substr(0, mid), *limit))
            low = mid;
          else
            high = mid;
        }
        prefix = limit->substr(0, low);
        below = (*limit)[low];
      } else if (!AtLeast(m, Text(), 1)) {
        // Only nulls here: they are the group, and the next column decides. At the part's
        // first free column nothing says the part has a row at all.
        column.SetNull(base_.data(), true);
        if (m == static_cast<size_t>(part.fixedColumns) && !probe_(Held(m + 1), 1))
          return DownwardCutResult::Empty;
        continue;
      }
      // Each prefix of the highest value, shortest first.
      std::vector<Text> chain{prefix};
      while (prefix.size() < static_cast<size_t>(column.chars)) {
        const std::optional<char32_t> next = HighestNext(m, prefix, below);
        if (!next) break;
        prefix.push_back(*next);
        below = kPastLast;
        chain.push_back(prefix);
      }
      const std::optional<std::vector<char>> top = AtLeast(m, prefix, 1);
      if (!top || Comparable(ValueOf(m, top->data())) != prefix) throw OtherCollation{};
      base_ = *top;
      limit.reset();
      const SeekCondition group = Held(m + 1);
      const bool groupLong = probe_(group, longPiece_).has_value();
      if (groupLong && m + 1 < walked_.size()) continue;  // the next column splits the group
      if (groupLong) {
        piece = group;
        return DownwardCutResult::Piece;
      }
      // The widest range from one of the prefixes up to the highest value that is still short.
      size_t low = 0;
      size_t high = chain.size() - 1;  // the value alone: short
      while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (probe_(UpToTop(m, chain[mid]), longPiece_))
          low = mid + 1;
        else
          high = mid;
      }
      piece = UpToTop(m, chain[high]);
      return DownwardCutResult::Piece;
    }
    // Every walked column null: those rows' ties.
    piece = Held(walked_.size());
    return DownwardCutResult::Piece;
  }

 private:
  const fb::Column& ColumnOf(size_t m) const {
    return layout_.columns[static_cast<size_t>(walked_[m].column)];
  }
  QString ValueOf(size_t m, const char* row) const {
    return fb::Decode(ColumnOf(m), row).toString();
  }

  // The rows holding the base row's values in the first `count` walked columns.
  SeekCondition Held(size_t count) const { return HeldValues(walked_, layout_, base_, count); }

  // The held rows whose column m lies from the text up to the base row's value.
  SeekCondition UpToTop(size_t m, const Text& from) const {
    SeekCondition range = Held(m);
    const QString name = QuotedName(walked_[m].name);
    range.sql += QStringLiteral(" and ") + name + QStringLiteral(" <= ? and ") + name +
                 QStringLiteral(" >= ?");
    range.boundParams.push_back(walked_[m].column);
    range.values = {QVariant(ToQString(from))};
    return range;
  }

  // The nth row up the walk whose column m is at least the text, among the held rows.
  std::optional<std::vector<char>> AtLeast(size_t m, const Text& from, int nth) const {
    SeekCondition probe = Held(m);
    probe.sql += QStringLiteral(" and ") + QuotedName(walked_[m].name) + QStringLiteral(" >= ?");
    probe.values = {QVariant(ToQString(from))};
    std::optional<std::vector<char>> row = probe_(probe, nth);
    if (row && nth == 1 && Comparable(ValueOf(m, row->data())) < Comparable(ToQString(from)))
      throw OtherCollation{};
    return row;
  }

  bool HasValueBelow(size_t m, const Text& from, const Text& limit) const {
    const std::optional<std::vector<char>> row = AtLeast(m, from, 1);
    return row && Comparable(ValueOf(m, row->data())) < limit;
  }

  // Of the values starting with the prefix followed by a character below `below`, the highest
  // such character; none when the prefix is the only value there.
  std::optional<char32_t> HighestNext(size_t m, const Text& prefix, char32_t below) const {
    // The character after the prefix in the first value from prefix + c on, if it starts so.
    auto next = [&](char32_t c) -> std::optional<char32_t> {
      const std::optional<std::vector<char>> row = AtLeast(m, prefix + c, 1);
      if (!row) return std::nullopt;
      const Text value = Comparable(ValueOf(m, row->data()));
      if (!StartsWith(value, prefix) || value.size() <= prefix.size()) return std::nullopt;
      const char32_t found = value[prefix.size()];
      if (found < c) throw OtherCollation{};
      return found < below ? std::optional<char32_t>(found) : std::nullopt;
    };
    std::optional<char32_t> first = below > kSpace + 1 ? next(kSpace + 1) : std::nullopt;
    if (!first) {
      // A space inside the value: only a character after it shows it.
      if (below <= kSpace || prefix.size() + 2 > static_cast<size_t>(ColumnOf(m).chars))
        return std::nullopt;
      Text spaced = prefix;
      spaced.push_back(kSpace);
      Text after = spaced;
      after.push_back(kSpace + 1);
      const std::optional<std::vector<char>> row = AtLeast(m, after, 1);
      if (!row) return std::nullopt;
      const Text value = Comparable(ValueOf(m, row->data()));
      return StartsWith(value, spaced) && value.size() > spaced.size()
                 ? std::optional<char32_t>(kSpace)
                 : std::nullopt;
    }
    // Up from a character known to follow the prefix: strides that double, then halving.
    char32_t low = *first;
    char32_t high = below;
    char32_t stride = 1;
    bool striding = true;
    while (low + 1 < high) {
      char32_t mid = striding && stride < high - low ? low + stride : low + (high - low) / 2;
      if (mid >= 0xD800 && mid < 0xE000) {
        // No character is a surrogate: the answer from there is the one from past them.
        if (high <= 0xE000) {
          high = std::min<char32_t>(high, 0xD800);
          continue;
        }
        mid = 0xE000;
      }
      if (const std::optional<char32_t> found = next(mid)) {
        low = *found;
        stride *= 2;
      } else {
        high = mid;
        striding = false;
      }
    }
    return low;
  }

  const std::vector<OrderColumn>& walked_;
  const fb::Layout& layout_;
  const int longPiece_;
  const WalkProbe& probe_;
  std::vector<char> base_;  // the values held so far, as a row of the layout
};

}  // namespace

DownwardCutResult CutDownwards(const std::vector<OrderColumn>& walked, const fb::Layout& layout,
                               const SeekCondition& part, const char* anchor, bool bounded,
                               int longPiece, const WalkProbe& probe, SeekCondition& piece) {
  for (const OrderColumn& c : walked) {
    const fb::Column& column = layout.columns[static_cast<size_t>(c.column)];
    if (c.descending || (column.sqlType != SQL_VARYING && column.sqlType != SQL_TEXT) ||
        column.IsOctets() || column.IsUntypedText() || column.chars <= 0)
      return DownwardCutResult::NotCut;
  }
  try {
    return Descent(walked, layout, longPiece, probe).Run(part, anchor, bounded, piece);
  } catch (const OtherCollation&) {
    return DownwardCutResult::NotCut;
  }
}

SeekCondition HeldValues(const std::vector<OrderColumn>& walked, const fb::Layout& layout,
                         const std::vector<char>& base, size_t count) {
  SeekCondition held;
  QStringList terms;
  for (size_t i = 0; i < count; ++i) {
    const QString name = QuotedName(walked[i].name);
    if (layout.columns[static_cast<size_t>(walked[i].column)].IsNull(base.data())) {
      terms << name + QStringLiteral(" is null");
    } else {
      terms << name + QStringLiteral(" = ?");
      held.boundParams.push_back(walked[i].column);
    }
  }
  held.sql = terms.isEmpty() ? QStringLiteral("1 = 1") : terms.join(QStringLiteral(" and "));
  held.bound = base;
  return held;
}
