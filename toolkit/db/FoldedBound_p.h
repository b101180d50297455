#pragma once
// Private to the data layer: where an index walk goes on when it looks for a value whose
// folded form (case and accents aside) starts with a folded text, so that one probe of the
// index passes over every value that cannot match instead of reading its rows.

#include <QString>
#include <optional>

// Whether the value, folded, starts with the folded text.
bool FoldedStartsWith(const QString& value, const QString& folded);

// The least text above value, in the order of code points, from which on a value could start
// with the folded text once folded: every value between the two cannot. nullptr: from the
// lowest value on. None when no value above it can. The value itself must not match.
std::optional<QString> NextFoldedBound(const QString* value, const QString& folded);

// a < b in the order of code points, trailing spaces aside (as the engine compares text).
bool CodePointsBelow(const QString& a, const QString& b);

// The shortest beginning of value that, folded, starts with the folded text: every text that
// begins with it matches too. None when value does not match.
std::optional<QString> MatchingBeginning(const QString& value, const QString& folded);

// The least text above every text that begins with beginning, in the order of code points; none
// when there is no such text.
std::optional<QString> PastEveryTextBeginning(const QString& beginning);
