#pragma once
// A dataset given its five statements (select, insert, modify, delete, row refresh), each as a
// list of lines joined by line breaks. In the writing statements ":NAME" takes the row's
// current value of column NAME and ":OLD_NAME" the value as read. Select parameters are set by
// position before opening.

#include <QStringList>
#include <QVariant>
#include <memory>

#include "toolkit/db/Dataset.h"

class SqlDataset : public Dataset {
  Q_OBJECT
 public:
  explicit SqlDataset(QObject* parent = nullptr);
  ~SqlDataset() override;

  QStringList SelectSQL() const;
  void SetSelectSQL(const QStringList& lines);
  QStringList InsertSQL() const;
  void SetInsertSQL(const QStringList& lines);
  QStringList ModifySQL() const;
  void SetModifySQL(const QStringList& lines);
  QStringList DeleteSQL() const;
  void SetDeleteSQL(const QStringList& lines);
  QStringList RefreshSQL() const;
  void SetRefreshSQL(const QStringList& lines);

  int ParamCount() const;  // parameters of the select statement
  void SetParam(int index, const QVariant& value);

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
  // A writing statement from its lines, each ":NAME" bound to its column.
  WriteStatement Build(const QStringList& lines);
  WriteStatement BuildRowCheck();

  struct Private;
  std::unique_ptr<Private> p_;
};
