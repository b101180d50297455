#pragma once
// A table browser made by the "Adding a module" recipe: COLORES in a grid and on a record page
// where colours are added and modified.

#include "modules/RecordPageBrowser.h"

class TwndColores : public TRecordPageBrowser {
  Q_OBJECT
 public:
  explicit TwndColores(QWidget* parent = nullptr);

  DBEdit* fieldNOMBRE;
  DBEdit* fieldCODIGO;

 protected:
  std::unique_ptr<TTableDataModule> CreateDataModule() override;
  void GridDblClick() override { ShowRecord(kModeModify); }
};
