#pragma once
// Private to the data layer: the places of rows let go in an order the engine sorts. Reading
// those rows back in the order would sort the table again; their keys, kept in the order the
// sort gave them, let them be read again by key instead. Owns its bytes alone.
//
// The places are a stack: the back is the row nearest to the held ones, so rows come back
// nearest first and the ones let go next go on top.

#include <cstddef>
#include <vector>

#include "toolkit/db/MessageLayout_p.h"

class KeptPlaces {
 public:
  bool Empty() const { return bytes_.empty(); }
  size_t Count() const { return stride_ == 0 ? 0 : bytes_.size() / stride_; }
  // Whether the farthest place is the result's first row: once every place is read again,
  // nothing is left before them.
  bool ReachesStart() const { return reachesStart_; }

  // Puts the key of a row (a message of the layout) on top. On an empty stack, the key column
  // is taken and reachesStart says whether this row is the result's first.
  void Push(const fb::Column& key, const char* row, bool reachesStart);
  // Writes the key of the place `fromTop` places below the top into a message of the layout.
  void KeyInto(size_t fromTop, char* message) const;
  // How many places below the top the row with this key is (a message of the layout); -1 when
  // it is not kept.
  long Find(const char* row) const;
  // Takes the top `count` places off.
  void Pop(size_t count);
  // Moves the top `count` places onto another stack, one by one: the nearest here ends
  // farthest there. reachesStart as for Push, when the other stack is empty.
  void MoveTopTo(KeptPlaces& other, size_t count, bool reachesStart);
  void Clear() noexcept;

 private:
  // The key's bytes as compared: a varying text's unused bytes zeroed.
  void Normalized(const char* row, char* out) const;

  fb::Column key_;
  size_t stride_ = 0;
  bool reachesStart_ = false;
  std::vector<char> bytes_;
};
