#pragma once
// Private to the data layer: a write the engine refused because a unique key or index already
// holds the value. The engine says the same whether the other row is committed or is another
// transaction's row not committed yet, so a follow-up look at the committed rows tells the two
// apart. Owns its texts.

#include "toolkit/db/DatabaseError.h"

class DatasetCore;

// What the engine's refusal of a key already held is told as, before anything more is known.
inline QString KeyTakenSentence() {
  return QStringLiteral("Ya existe un registro con esa clave");
}

class KeyTakenError : public DatabaseError {
 public:
  // name: the constraint (byIndex false) or the unique index (true) the engine named.
  KeyTakenError(QString message, QString details, QString name, bool byIndex)
      : DatabaseError(std::move(message), std::move(details)),
        name_(std::move(name)),
        byIndex_(byIndex) {}
  const QString& Name() const { return name_; }
  bool ByIndex() const { return byIndex_; }

 private:
  QString name_;
  bool byIndex_;
};

// Raises what to tell the user about a key refused while writing the dataset's current record:
// "Ya existe un registro con esa clave" when a committed row holds it (or when that cannot be
// told), the sentence asking to try again when only another transaction's row not committed
// yet holds it. Reads through a transaction of its own that waits for no lock.
[[noreturn]] void ExplainKeyTaken(DatasetCore& d, const KeyTakenError& refused);
