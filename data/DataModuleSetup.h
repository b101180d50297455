#pragma once
// What every data module shares: the transaction settings, the link of a dataset to the one
// connection and the commit after each write. Hands
// out plain values; owns nothing.

#include <QStringList>

#include "toolkit/db/Transaction.h"

class Dataset;

// Every data module's transactions: read committed, reading the last committed version of a
// row, and not waiting for a row another transaction holds.
inline constexpr TransactionOptions kDataModuleTransactionOptions =
    TransactionOption::ReadCommitted | TransactionOption::RecVersion | TransactionOption::NoWait;
// The same as parameter strings: "read_committed", "rec_version", "nowait", in this order.
QStringList TransactionParams();
// Points the transaction at dmConexion()->ibConexion with those options.
void SetupTransaction(Transaction& transaction);
// Points the dataset at dmConexion()->ibConexion and the given transaction; a row another
// user changed meanwhile is saved or deleted only after the user's answer.
void SetupDataset(Dataset& dataset, Transaction& transaction);
// After a post or a delete: makes the work durable and visible, keeping the transaction (and
// so the dataset's cursor and position) open.
void CommitDatasetRetaining(Dataset& dataset);
