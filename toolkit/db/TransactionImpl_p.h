#pragma once
// Private to the data layer: the state behind a Transaction. Owns the Firebird transaction;
// the datasets it lists are watched, not owned.

#include <QList>
#include <QPointer>

#include "toolkit/db/Dataset.h"
#include "toolkit/db/FirebirdApi_p.h"
#include "toolkit/db/Transaction.h"

struct Transaction::Impl {
  QPointer<Database> database;
  QStringList params;
  fb::Ref<Firebird::ITransaction> handle;
  QList<QPointer<Dataset>> datasets;  // open datasets reading through this transaction

  // A hard commit or rollback ends every cursor: the datasets on it close.
  void CloseDatasets();
};
