#pragma once
// The animal browser "Animals": ANIMALS in a grid and on a record page where animals are added
// and modified, with their picture. Rows are told apart by the database's row identity only.
// Owns its widgets and its data module; does not own the actions.

#include "modules/RecordPageBrowser.h"
#include "toolkit/ui/DBImage.h"

class TwndAnimales : public TRecordPageBrowser {
  Q_OBJECT
 public:
  explicit TwndAnimales(QWidget* parent = nullptr);
  ~TwndAnimales() override;

  QTabWidget* pgcAnimales;
  DBGrid* rejillaAnimales;
  QLabel* lab1;
  QLabel* lab2;
  QLabel* lab3;
  QLabel* lab4;
  DBEdit* fieldNAME;
  DBEdit* fieldSIZ_;
  DBEdit* fieldWEIGHT;
  DBEdit* fieldAREA;
  DBImage* fieldBMP;

  void rejillaAnimalesDblClick();
  // The last-field rule, on the picture fieldBMP.
  void fieldBMPKeyDown(QKeyEvent* key);

 protected:
  void LastControlKeyDown(QKeyEvent* key) override { fieldBMPKeyDown(key); }
  std::unique_ptr<TTableDataModule> CreateDataModule() override;
  void GridDblClick() override { rejillaAnimalesDblClick(); }
};
