#pragma once
// A table browser that adds and modifies on its own record page (species, animals): the
// actions first switch pages, then run the dataset operation. Owns what TTableBrowser owns.

#include "modules/RecordProtocol.h"
#include "modules/TableBrowser.h"

class TRecordPageBrowser : public TTableBrowser {
  Q_OBJECT
 public:
  explicit TRecordPageBrowser(const TBrowserLayout& layout, QWidget* parent = nullptr);

  void Alta(QObject* sender) override;
  void Modificar(QObject* sender) override;
  void Cancelar(QObject* sender) override;
  // 0 and 1: the record page with the focus in the key edit; 5 and 11: the grid page.
  void ShowRecord(quint8 mode) override;

  // Adding and modifying open the page by the modes every record is opened with.
  enum RecordMode : quint8 {
    kModeNew = kOpenInsert,
    kModeModify = kOpenEdit,
    kModeCancel = 5,
    kModeBack = 11
  };

 protected:
  void btnVolverClick() override;
};
