#pragma once
// The species browser's data module: the SQL dataset tblBiolife over BIOLIFE and its own
// transaction trBiolife on the shared connection (both Qt children).

#include <QObject>

#include "toolkit/db/SqlDataset.h"
#include "toolkit/db/Transaction.h"

class TdmBiolife : public QObject {
  Q_OBJECT
 public:
  explicit TdmBiolife(QObject* parent = nullptr);
  ~TdmBiolife() override;

  SqlDataset* tblBiolife;
  Transaction* trBiolife;

  void OpenDataSet();
  Dataset* GetDataSet() const;

  // Every post and every delete is committed at once, keeping the transaction open.
  void tblBiolifeAfterPost(Dataset& dataSet);
  void tblBiolifeAfterDelete(Dataset& dataSet);
};
