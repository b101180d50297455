#pragma once
// Private to the data layer: the read ahead of a dataset's rows. In an order the engine sorts,
// the rows let go after the held ones keep their places here, in front of the cursor, which
// stays open where it stood: reading on gives those rows first, read again by key, and then
// the cursor's, so the engine never sorts the table again for them.

#include "toolkit/db/KeptPlaces_p.h"
#include "toolkit/db/ReadCursors_p.h"

class ReadAhead : public PartedRead {
 public:
  // Whether any row is left to read: the places kept or the cursor's.
  bool IsOpen() const { return CursorOpen() || !kept_.Empty(); }
  bool CursorOpen() const { return PartedRead::IsOpen(); }
  KeptPlaces& Kept() { return kept_; }

  // A new read drops the places kept before the old one's cursor.
  void Begin(std::vector<SeekCondition> parts, std::vector<char> anchor) {
    kept_.Clear();
    PartedRead::Begin(std::move(parts), std::move(anchor));
  }
  void OpenWhole(Firebird::IResultSet* cursor) {
    kept_.Clear();
    PartedRead::OpenWhole(cursor);
  }
  void Close() noexcept {
    kept_.Clear();
    PartedRead::Close();
  }

 private:
  KeptPlaces kept_;
};
