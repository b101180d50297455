/*
 * Puts a browser over COLORES into the module registry and lays out its record page by hand.
 */
#include "tests/modules/added/uColores.h"

#include "framework/Modules.h"
#include "tests/modules/added/udmColores.h"

namespace {

void RegisterColores() {
  TModuleInfoManager& registry = ModuleInfoManager();
  registry.RegisterModule(QStringLiteral("Colores"), FrameClassOf<TwndColores>("TwndColores"),
                          registry.FindCategory(QStringLiteral("TABLAS")), 2);
}

const TBrowserLayout kLayout{"wndColores",     QSize(400, 300),
                             "pgcColores",     QStringLiteral("Colores"),
                             "rejillaColores", QPoint(13, 120)};

}  // namespace

// After the stock modules, so the category "Tablas" exists.
CORVANDEL_REGISTER_MODULE(2001, RegisterColores);

TwndColores::TwndColores(QWidget* parent) : TRecordPageBrowser(kLayout, parent) {
  MakeLabel("lab1", QStringLiteral("Nombre"), 20, 34);
  MakeLabel("lab2", QStringLiteral("Código"), 20, 61);
  fieldNOMBRE = MakeEdit("fieldNOMBRE", QStringLiteral("NOMBRE"), 100, 31, 121);
  fieldCODIGO = MakeEdit("fieldCODIGO", QStringLiteral("CODIGO"), 100, 58, 57);
  // The order Enter follows: NOMBRE first, as the key edit, and CODIGO last, where a further Enter
  // applies the last-field rule.
  SetRecordTabOrder({fieldNOMBRE, fieldCODIGO});
}

// Makes a new data module at each call and hands its ownership to the caller.
std::unique_ptr<TTableDataModule> TwndColores::CreateDataModule() {
  return std::make_unique<TdmColores>();
}
