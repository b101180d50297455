#pragma once
// The animal browser's data module: the table dataset tblAnimales over ANIMALS and its own
// transaction trAnimales on the shared connection (both Qt children).

#include <QObject>

#include "toolkit/db/TableDataset.h"
#include "toolkit/db/Transaction.h"

class TdmAnimales : public QObject {
  Q_OBJECT
 public:
  explicit TdmAnimales(QObject* parent = nullptr);
  ~TdmAnimales() override;

  TableDataset* tblAnimales;
  Transaction* trAnimales;

  void OpenDataSet();
  Dataset* GetDataSet() const;

  // Every post and every delete is committed at once, keeping the transaction open.
  void tblAnimalesAfterPost(Dataset& dataSet);
  void tblAnimalesAfterDelete(Dataset& dataSet);
};
