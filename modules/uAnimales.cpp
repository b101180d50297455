/*
 * Registers the animal browser and fills its record page with labels, edits and a picture bound to
 * the base's data source. The base asks for the data module later, from AfterCreate. A
 * double-click on the grid ends in ShowRecord, and Enter on the picture comes through
 * LastControlKeyDown to the shared last-field rule.
 */
#include "modules/uAnimales.h"

#include "framework/Modules.h"
#include "modules/RegistrationOrder.h"
#include "modules/udmAnimales.h"

namespace {

void RegisterAnimales() {
  TModuleInfoManager& registry = ModuleInfoManager();
  registry.RegisterModule(QStringLiteral("Animals"), FrameClassOf<TwndAnimales>("TwndAnimales"),
                          registry.FindCategory(QStringLiteral("TABLAS")), 2);
}

const TBrowserLayout kLayout{"wndAnimales",     QSize(493, 349),
                             "pgcAnimales",     QStringLiteral("Animales"),
                             "rejillaAnimales", QPoint(13, 252)};

}  // namespace

// Priority 1004 runs after the 1003 of kRegisterBiolife.
CORVANDEL_REGISTER_MODULE(kRegisterAnimales, RegisterAnimales);

TwndAnimales::TwndAnimales(QWidget* parent) : TRecordPageBrowser(kLayout, parent) {
  pgcAnimales = PageControl();
  rejillaAnimales = Grid();

  lab1 = MakeLabel("lab1", QStringLiteral("Nombre"), 49, 64);
  lab2 = MakeLabel("lab2", QStringLiteral("Talla"), 47, 91);
  lab3 = MakeLabel("lab3", QStringLiteral("Peso"), 49, 118);
  lab4 = MakeLabel("lab4", QStringLiteral("Area"), 47, 145);

  fieldNAME = MakeEdit("fieldNAME", QStringLiteral("NAME"), 128, 61, 57);
  fieldSIZ_ = MakeEdit("fieldSIZ_", QStringLiteral("SIZ_"), 128, 88, 121);
  fieldWEIGHT = MakeEdit("fieldWEIGHT", QStringLiteral("WEIGHT"), 128, 115, 121);
  fieldAREA = MakeEdit("fieldAREA", QStringLiteral("AREA"), 128, 142, 81);

  fieldBMP = new DBImage(tabFicha);
  fieldBMP->setObjectName(QStringLiteral("fieldBMP"));
  fieldBMP->SetDataSource(dsGeneral());
  fieldBMP->SetDataField(QStringLiteral("BMP"));
  fieldBMP->setGeometry(320, 18, 140, 140);

  // Needs its controls already made. The name edit, being first, becomes the key edit; the
  // picture, being last, takes the last-field rule, so the four edits keep moving on with Enter.
  SetRecordTabOrder({fieldNAME, fieldSIZ_, fieldWEIGHT, fieldAREA, fieldBMP});
}

TwndAnimales::~TwndAnimales() = default;

std::unique_ptr<TTableDataModule> TwndAnimales::CreateDataModule() {
  return std::make_unique<TdmAnimales>();
}

void TwndAnimales::rejillaAnimalesDblClick() {
  ShowRecord(kModeModify);
}

void TwndAnimales::fieldBMPKeyDown(QKeyEvent* key) {
  LastFieldKeyDown(key);
}
