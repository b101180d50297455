#pragma once
// Private to the data layer: the current record while it is edited or inserted, a whole
// message of the dataset's layout. Owns its bytes; the stored row stays as read until a post.

#include <vector>

#include "toolkit/db/MessageLayout_p.h"

class EditBuffer {
 public:
  // A copy of the stored row being edited.
  void StartFrom(const char* row, unsigned length) { bytes_.assign(row, row + length); }
  // A new row: every column null.
  void StartEmpty(const fb::Layout& layout) {
    bytes_.assign(layout.length, 0);
    for (const fb::Column& c : layout.columns) c.SetNull(bytes_.data(), true);
  }
  void Clear() { bytes_.clear(); }
  char* Data() { return bytes_.data(); }
  const char* Data() const { return bytes_.data(); }

 private:
  std::vector<char> bytes_;
};
