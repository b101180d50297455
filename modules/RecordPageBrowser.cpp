#include "modules/RecordPageBrowser.h"

#include "toolkit/ui/DBMemo.h"

TRecordPageBrowser::TRecordPageBrowser(const TBrowserLayout& layout, QWidget* parent)
    : TTableBrowser(layout, parent) {}

void TRecordPageBrowser::Alta(QObject* sender) {
  ShowRecord(kModeNew);
  TTableBrowser::Alta(sender);
}

void TRecordPageBrowser::Modificar(QObject* sender) {
  ShowRecord(kModeModify);
  TTableBrowser::Modificar(sender);
}

void TRecordPageBrowser::Cancelar(QObject* sender) {
  // What is still only typed goes with the record: leaving the page must not first try to
  // write it (and complain about a value that is being discarded anyway).
  for (DBEdit* edit : tabFicha->findChildren<DBEdit*>()) {
    if (edit->HasPendingValue()) edit->Reload();
  }
  for (DBMemo* memo : tabFicha->findChildren<DBMemo*>()) {
    if (memo->HasPendingValue()) memo->Reload();
  }
  ShowRecord(kModeCancel);
  TTableBrowser::Cancelar(sender);
}

void TRecordPageBrowser::ShowRecord(quint8 mode) {
  switch (mode) {
    case kModeNew:
    case kModeModify:
      PageControl()->setCurrentIndex(kRecordPage);
      if (KeyEdit()) KeyEdit()->setFocus(Qt::OtherFocusReason);
      break;
    case kModeCancel:
    case kModeBack:
      PageControl()->setCurrentIndex(kGridPage);
      break;
    default:
      break;
  }
}

void TRecordPageBrowser::btnVolverClick() {
  Cancelar(nullptr);
  ShowRecord(kModeBack);
}
