/*
 * Prepares and keeps updates that set only chosen columns of one row, and turns a count of zero
 * affected rows into an error. Reset supplies the table, its writable columns and the key, so it
 * must come before For. For then returns a kept statement or prepares one, its params in the order
 * of the "?" marks.
 */
#include "toolkit/db/WriteStatements_p.h"

#include <QStringList>
#include <algorithm>

#include "toolkit/db/DatabaseError.h"

namespace {

// More sets than a form's saves ever use: beyond it, the kept statements start again.
constexpr size_t kKeptUpdates = 64;

}  // namespace

void CheckRowWritten(unsigned affected) {
  if (affected == 0)
    throw DatabaseError(QStringLiteral(
        "No se encuentra el registro en la base de datos: otro usuario lo ha borrado o "
        "cambiado"));
}

void ColumnUpdates::Reset(QString table, std::vector<Writable> writable, BoundParam key) {
  Clear();
  table_ = std::move(table);
  writable_ = std::move(writable);
  key_ = key;
}

// Pointers handed out by For become invalid here.
void ColumnUpdates::Clear() {
  prepared_.clear();
}

WriteStatement* ColumnUpdates::For(Firebird::IAttachment* attachment,
                                   Firebird::ITransaction* handle,
                                   const std::vector<int>& columns) {
  // Follows the order of writable_, so columns {3, 1} and {1, 3} share one statement.
  std::vector<int> set;
  QStringList assignments;
  std::vector<BoundParam> params;
  for (const Writable& w : writable_) {
    if (std::find(columns.begin(), columns.end(), w.column) == columns.end()) continue;
    set.push_back(w.column);
    assignments << w.quoted + QStringLiteral(" = ?");
    params.push_back({w.column, false});
  }
  if (set.empty()) return nullptr;
  if (const auto it = prepared_.find(set); it != prepared_.end()) return &it->second;
  if (prepared_.size() >= kKeptUpdates) prepared_.clear();
  // Goes last because the key's "?" closes the statement.
  params.push_back(key_);
  WriteStatement update;
  update.prepared =
      std::make_unique<fb::Prepared>(attachment, handle,
                                     QStringLiteral("update %1 set %2 where RDB$DB_KEY = ?")
                                         .arg(table_, assignments.join(QStringLiteral(", "))));
  update.params = std::move(params);
  return &prepared_.emplace(std::move(set), std::move(update)).first->second;
}
