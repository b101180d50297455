#pragma once
// The species browser "Biolife": BIOLIFE in a grid and on a record page where species are
// added and modified, with their notes and picture. Owns its widgets and its data module; does
// not own the actions.

#include "modules/RecordPageBrowser.h"
#include "toolkit/ui/DBImage.h"
#include "toolkit/ui/DBMemo.h"

class TwndBiolife : public TRecordPageBrowser {
  Q_OBJECT
 public:
  explicit TwndBiolife(QWidget* parent = nullptr);
  ~TwndBiolife() override;

  QTabWidget* pgcBiolife;
  DBGrid* rejillaEmpleados;
  QLabel* lab1;
  QLabel* lab2;
  QLabel* lab3;
  QLabel* lab4;
  QLabel* lab5;
  QLabel* lab6;
  QLabel* lab7;
  DBEdit* fieldSPECIES_NO;
  DBEdit* fieldCATEGORY;
  DBEdit* fieldCOMMON_NAME;
  DBEdit* fieldSPECIESNAME;
  DBEdit* fieldLENGTH_CM_;
  DBEdit* fieldLENGTH_IN;
  DBMemo* fieldNOTES;
  DBImage* fieldGRAPHIC;

  void rejillaBiolifeDblClick();
  // The last-field rule, on the picture fieldGRAPHIC.
  void fieldLENGTH_INKeyDown(QKeyEvent* key);

 protected:
  void LastControlKeyDown(QKeyEvent* key) override { fieldLENGTH_INKeyDown(key); }
  std::unique_ptr<TTableDataModule> CreateDataModule() override;
  void GridDblClick() override { rejillaBiolifeDblClick(); }
};
