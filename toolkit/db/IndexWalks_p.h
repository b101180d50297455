#pragma once
// Private to the data layer: whether an index walks the leading columns of the dataset's order
// in the order's direction and the other way, as the engine's plans answered. Asked once an
// order; only this class writes the answers, and a new order forgets them.

#include <optional>

class IndexWalks {
 public:
  // The answer for a direction (forward: the order's own), none when not asked yet.
  std::optional<bool> Known(bool forward) const {
    const int answer = answers_[forward ? 0 : 1];
    if (answer < 0) return std::nullopt;
    return answer == 1;
  }
  bool Learned(bool forward, bool served) {
    answers_[forward ? 0 : 1] = served ? 1 : 0;
    return served;
  }
  void Forget() { answers_[0] = answers_[1] = -1; }

 private:
  int answers_[2] = {-1, -1};  // -1: not asked yet
};
