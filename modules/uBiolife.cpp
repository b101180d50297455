/*
 * Registers the Biolife browser and lays out its record page: edits in a column, a memo below them
 * and a picture beside them, all on the base's data source. The tab order is set last, once the
 * controls exist. A double-click on the grid opens the record through ShowRecord.
 */
#include "modules/uBiolife.h"

#include "framework/Modules.h"
#include "modules/RegistrationOrder.h"
#include "modules/udmBiolife.h"

namespace {

void RegisterBiolife() {
  TModuleInfoManager& registry = ModuleInfoManager();
  registry.RegisterModule(QStringLiteral("Biolife"), FrameClassOf<TwndBiolife>("TwndBiolife"),
                          registry.FindCategory(QStringLiteral("TABLAS")), 2);
}

const TBrowserLayout kLayout{"wndBiolife",       QSize(549, 446),
                             "pgcBiolife",       QStringLiteral("Biolife"),
                             "rejillaEmpleados", QPoint(19, 292)};

}  // namespace

CORVANDEL_REGISTER_MODULE(kRegisterBiolife, RegisterBiolife);

TwndBiolife::TwndBiolife(QWidget* parent) : TRecordPageBrowser(kLayout, parent) {
  pgcBiolife = PageControl();
  rejillaEmpleados = Grid();

  lab1 = MakeLabel("lab1", QStringLiteral("ID. Especie"), 57, 64);
  lab2 = MakeLabel("lab2", QStringLiteral("Categoria"), 55, 91);
  lab3 = MakeLabel("lab3", QStringLiteral("Nombre común"), 57, 118);
  lab4 = MakeLabel("lab4", QStringLiteral("Nombre especie"), 55, 145);
  lab5 = MakeLabel("lab5", QStringLiteral("Longitud cms."), 57, 172);
  lab6 = MakeLabel("lab6", QStringLiteral("Longitud In."), 57, 199);
  lab7 = MakeLabel("lab7", QStringLiteral("Notas"), 57, 223);

  // Rows are 27 pixels apart, and each edit starts 3 above its label (61 against 64, 88 against
  // 91). NameRecordControls pairs them by position, so move a label and its edit together.
  fieldSPECIES_NO = MakeEdit("fieldSPECIES_NO", QStringLiteral("SPECIES_NO"), 152, 61, 89);
  fieldCATEGORY = MakeEdit("fieldCATEGORY", QStringLiteral("CATEGORY"), 152, 88, 121);
  fieldCOMMON_NAME = MakeEdit("fieldCOMMON_NAME", QStringLiteral("COMMON_NAME"), 152, 115, 121);
  fieldSPECIESNAME = MakeEdit("fieldSPECIESNAME", QStringLiteral("SPECIES_NAME"), 152, 142, 121);
  // The column name has two underscores before CM, unlike the object name; it is the column name
  // that binds the edit.
  fieldLENGTH_CM_ = MakeEdit("fieldLENGTH_CM_", QStringLiteral("LENGTH__CM_"), 152, 169, 73);
  fieldLENGTH_IN = MakeEdit("fieldLENGTH_IN", QStringLiteral("LENGTH_IN"), 152, 196, 73);

  fieldNOTES = new DBMemo(tabFicha);
  fieldNOTES->setObjectName(QStringLiteral("fieldNOTES"));
  fieldNOTES->SetDataSource(dsGeneral());
  fieldNOTES->SetDataField(QStringLiteral("NOTES"));
  fieldNOTES->setGeometry(152, 223, 185, 89);
  // The memo does not come from MakeEdit, so it has no key-down connection for Enter and needs the
  // event filter instead.
  EnterOnlyMovesOn(fieldNOTES);

  fieldGRAPHIC = new DBImage(tabFicha);
  fieldGRAPHIC->setObjectName(QStringLiteral("fieldGRAPHIC"));
  fieldGRAPHIC->SetDataSource(dsGeneral());
  fieldGRAPHIC->SetDataField(QStringLiteral("GRAPHIC"));
  fieldGRAPHIC->setGeometry(352, 26, 150, 150);

  // The picture must stay last: WireLastControl knows edits and pictures only, so a memo in that
  // place would get no last-field rule.
  SetRecordTabOrder({fieldSPECIES_NO, fieldCATEGORY, fieldCOMMON_NAME, fieldSPECIESNAME,
                     fieldLENGTH_CM_, fieldLENGTH_IN, fieldNOTES, fieldGRAPHIC});
}

TwndBiolife::~TwndBiolife() = default;

// The base calls this after the constructor has finished and keeps the result until the frame
// goes.
std::unique_ptr<TTableDataModule> TwndBiolife::CreateDataModule() {
  return std::make_unique<TdmBiolife>();
}

void TwndBiolife::rejillaBiolifeDblClick() {
  ShowRecord(kModeModify);
}

void TwndBiolife::fieldLENGTH_INKeyDown(QKeyEvent* key) {
  LastFieldKeyDown(key);
}
