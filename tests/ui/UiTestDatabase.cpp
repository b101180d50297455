/*
 * Builds the ITEMS table, stores pictures in it and creates, on the first request, the one dataset
 * that later requests share. The dataset and the picture update use the same fixture transaction.
 * CreateItems has to run before that dataset is opened, because the table does not exist until
 * then.
 */
#include "tests/ui/UiTestDatabase.h"

#include "toolkit/db/Statement.h"

UiTestDatabase::UiTestDatabase() = default;

// The dataset goes before the connection it reads from.
UiTestDatabase::~UiTestDatabase() = default;

void UiTestDatabase::CreateItems(int rows) {
  Exec(
      "create table ITEMS (ID integer not null primary key, NAME varchar(10), AMOUNT integer, "
      "NOTES blob sub_type text, PIC blob sub_type binary)");
  // With 3 rows the amounts are 10, 20 and 30; NOTES and PIC stay null.
  if (rows > 0)
    Exec(QStringLiteral("execute block as declare i integer = 1; begin "
                        "while (i <= %1) do begin "
                        "insert into ITEMS (ID, NAME, AMOUNT) values (:i, 'N' || :i, :i * 10); "
                        "i = i + 1; end end")
             .arg(rows));
}

void UiTestDatabase::SetPicture(int id, const QByteArray& bytes) {
  Transaction& transaction = fixture_.transaction();
  transaction.EnsureStarted();
  {
    // The block ends the statement's life before the commit.
    Statement update(fixture_.database(), transaction,
                     QStringLiteral("update ITEMS set PIC = ? where ID = ?"));
    update.SetParam(0, bytes.isNull() ? QVariant() : QVariant(bytes));
    update.SetParam(1, id);
    update.Execute();
  }
  transaction.Commit();
}

TableDataset& UiTestDatabase::Items() {
  if (!items_) {
    items_ = std::make_unique<TableDataset>();
    items_->SetDatabase(&fixture_.database());
    items_->SetTransaction(&fixture_.transaction());
    items_->SetTableName(QStringLiteral("ITEMS"));
    items_->SetHiddenFields({QStringLiteral("PIC")});
  }
  return *items_;
}
