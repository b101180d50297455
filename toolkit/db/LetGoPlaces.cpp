// Rows let go in an order the engine sorts: each keeps only its place (its key, in the order
// the sort gave), and comes back read by key through the key's index, a batch at a time. A row
// read again keeps the place it was read at, with its values as the table has them now; one
// gone meanwhile is passed over. Rows others added after the sort come with the next one.

#include <algorithm>

#include "toolkit/db/DatasetCore_p.h"

namespace {

// Keys asked for in one read; the statement always has this many, the last key repeated.
constexpr int kKeysPerRead = 32;
// Rows read around the current row brought back: its screen and some more.
constexpr int kRowsAround = 64;

int KeyColumn(const DatasetCore& d) {
  return d.settings.KeyColumns().size() == 1 ? d.ColumnIndex(d.settings.KeyColumns().front()) : -1;
}

}  // namespace

void DatasetCore::KeepPlaces(int first, int count, bool ahead) {
  const int column = KeyColumn(*this);
  if (column < 0 || count <= 0) return;
  const fb::Column& key = Layout().columns[static_cast<size_t>(column)];
  if (ahead) {
    // The nearest to the held rows ends on top: the first of them.
    for (int row = first + count - 1; row >= first; --row)
      this->ahead.Kept().Push(key, RowBuffer(row), false);
  } else {
    for (int row = first; row < first + count; ++row)
      placesBefore.Push(key, RowBuffer(row), row == 0 && position.AtStart());
  }
}

std::vector<std::vector<char>> DatasetCore::ReadPlaces(KeptPlaces& places, int maxRows) {
  std::vector<std::vector<char>> out;
  const int column = KeyColumn(*this);
  if (column < 0) {
    places.Clear();
    return out;
  }
  const fb::Column& key = Layout().columns[static_cast<size_t>(column)];
  QStringList marks;
  for (int i = 0; i < kKeysPerRead; ++i) marks << QStringLiteral("?");
  const QString where = QuotedName(key.name) + QStringLiteral(" in (") +
                        marks.join(QStringLiteral(", ")) + QLatin1Char(')');
  std::vector<std::vector<char>> keys(kKeysPerRead, std::vector<char>(Layout().length, 0));
  // The places are taken only once all their rows are read: a read that fails (Cancelar, a
  // lost connection) keeps every one of them.
  size_t taken = 0;
  while (static_cast<int>(out.size()) < maxRows && taken < places.Count()) {
    const int take = static_cast<int>(std::min<size_t>(
        places.Count() - taken,
        static_cast<size_t>(std::min(kKeysPerRead, maxRows - static_cast<int>(out.size())))));
    fb::Prepared& statement = KeyedStatement(KeyedSelect(where, QString()));
    int index = BindSelectParams(statement, {}, kKeysPerRead);
    for (int i = 0; i < kKeysPerRead; ++i) {
      if (i < take)
        places.KeyInto(taken + static_cast<size_t>(i), keys[static_cast<size_t>(i)].data());
      statement.SetParamFrom(index++, key, keys[static_cast<size_t>(std::min(i, take - 1))].data(),
                             key.name);
    }
    std::vector<std::vector<char>> found = ReadAll(statement, kKeysPerRead);
    for (int i = 0; i < take; ++i) {
      const auto row = std::find_if(found.begin(), found.end(), [&](const std::vector<char>& r) {
        return !r.empty() && fb::SameValue(key, r.data(), keys[static_cast<size_t>(i)].data());
      });
      if (row != found.end()) out.push_back(std::move(*row));
    }
    taken += static_cast<size_t>(take);
  }
  places.Pop(taken);
  return out;
}

int DatasetCore::FetchBeforeByPlaces(int maxRows, bool notify) {
  if (placesBefore.Empty()) return 0;
  std::vector<std::vector<char>> before = ReadPlaces(placesBefore, maxRows);
  const int got = static_cast<int>(before.size());
  std::reverse(before.begin(), before.end());
  rows.Prepend(before);
  position.RowsPrepended(got, placesBefore.Empty() && placesBefore.ReachesStart());
  if (got == 0) return 0;
  RetakeCurrent(0, got);
  if (notify) Notify(DataEvent::RowsFetched, nullptr, 0, got);
  return got;
}

bool DatasetCore::ReadAroundByPlaces(const char* current) {
  if (!keepsPlaces_) return false;
  KeptPlaces& after = ahead.Kept();
  const long inBefore = placesBefore.Find(current);
  const long inAfter = inBefore < 0 ? after.Find(current) : -1;
  if (inBefore < 0 && inAfter < 0) return false;
  // The held rows and those between them and the current row join the places on the other
  // side, so that the current row's place is the first the read ahead gives.
  if (inBefore >= 0) {
    KeepPlaces(0, RowCount(), true);
    placesBefore.MoveTopTo(after, static_cast<size_t>(inBefore) + 1, false);
  } else {
    KeepPlaces(0, RowCount(), false);
    after.MoveTopTo(placesBefore, static_cast<size_t>(inAfter), position.AtStart());
  }
  rows.Clear();
  blobs.Clear();
  position.Dropped();
  std::vector<std::vector<char>> before = ReadPlaces(placesBefore, kBatchBefore);
  std::reverse(before.begin(), before.end());
  rows.Prepend(before);
  const int got = static_cast<int>(before.size());
  FetchRows(kRowsAround, false);
  position.Window(placesBefore.Empty() && placesBefore.ReachesStart(),
                  RowCount() > got ? got : RowCount() - 1);
  return true;
}

bool DatasetCore::FirstWithoutSort() {
  if (position.AtStart() || !keepsPlaces_ || placesBefore.Empty() || !placesBefore.ReachesStart())
    return false;
  // The first row's place ends on top of the read ahead's, the held rows' below those between.
  KeptPlaces& after = ahead.Kept();
  KeepPlaces(0, RowCount(), true);
  placesBefore.MoveTopTo(after, placesBefore.Count(), false);
  placesBefore.Clear();
  rows.Clear();
  blobs.Clear();
  position.Dropped();
  FetchRows(kRowsAround, false);
  position.Window(true, RowCount() > 0 ? 0 : -1);
  position.ToFirst(RowCount());
  return true;
}

bool DatasetCore::IsTheRow(const char* row, const char* asRead) const {
  if (SamePlace(row, asRead)) return true;
  const int column = KeyColumn(*this);
  return keepsPlaces_ && column >= 0 &&
         fb::SameValue(Layout().columns[static_cast<size_t>(column)], row, asRead);
}
