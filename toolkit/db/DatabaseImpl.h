#pragma once
// Private to the data layer: the state behind a Database. Owns the Firebird attachment; the
// transactions it lists are watched, not owned.

#include <QList>
#include <QPointer>

#include "toolkit/db/Database.h"
#include "toolkit/db/FirebirdApi.h"
#include "toolkit/db/Transaction.h"

struct Database::Impl {
  QString name;
  QStringList params{QStringLiteral("user_name=SYSDBA")};
  bool loginPrompt = false;
  QPointer<Transaction> defaultTransaction;
  fb::Ref<Firebird::IAttachment> attachment;
  QList<QPointer<Transaction>> transactions;  // those that started on this attachment

  // The attachment; connects first when needed.
  Firebird::IAttachment* Attachment(Database& self);
};
