#pragma once
// A dataset given only a table name: reads every column plus RDB$DB_KEY, in primary-key order
// when the table has a primary key, and writes rows back by RDB$DB_KEY with statements it
// builds itself (so a table with no key column can be changed row by row).

#include <memory>

#include "toolkit/db/Dataset.h"

class TableDataset : public Dataset {
  Q_OBJECT
 public:
  explicit TableDataset(QObject* parent = nullptr);
  ~TableDataset() override;

  QString TableName() const;
  void SetTableName(const QString& name);  // only while closed

 protected:
  QString SelectStatement() override;
  void PrepareWriting() override;
  void WriteInsert() override;
  void WriteModify() override;
  void WriteDelete() override;
  void RefreshCurrentRow() override;
  WriteStatement* RowCheckStatement() override;
  QString OrderedSelect(const QString& where, const QString& orderBy) override;

 private:
  void Describe();  // columns and primary key from the system tables

  struct Private;
  std::unique_ptr<Private> p_;
};
