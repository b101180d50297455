#pragma once
// Wipes a secret (a typed password) out of a QString or QByteArray before its memory goes back
// to the allocator, which would leave it readable there. The whole allocation is overwritten
// where it lies, so every copy sharing it (Qt's implicit sharing) is wiped too, and the
// characters past the end that an in-place shortening left behind; then the string is emptied.
// A literal's data is read-only and never a secret: it is only let go. Copies the string made
// earlier in its life (when it grew into a new allocation) are out of reach.

#include <string.h>

#include <QByteArray>
#include <QString>

namespace secure_wipe_detail {

template <class Pointer>
void WipeAllocation(Pointer& d) {
  if (d.d_ptr() == nullptr) return;  // static data
  auto* begin = d.data() - d.freeSpaceAtBegin();
  ::explicit_bzero(begin, sizeof(*begin) * static_cast<size_t>(d.allocatedCapacity()));
}

}  // namespace secure_wipe_detail

inline void SecureWipe(QString& secret) {
  secure_wipe_detail::WipeAllocation(secret.data_ptr());
  secret = QString();
}

inline void SecureWipe(QByteArray& secret) {
  secure_wipe_detail::WipeAllocation(secret.data_ptr());
  secret = QByteArray();
}
