/*
 * Gives the species dataset separate SQL statements for selecting, inserting, modifying, deleting
 * and refreshing, then lists its columns, marking the notes and the picture as hidden.
 */
#include "modules/udmBiolife.h"

#include "modules/BiolifeSql.h"

TdmBiolife::TdmBiolife(QObject* parent)
    : TDataModuleOf({"dmBiolife", "tblBiolife", "trBiolife"}, parent) {
  tblBiolife()->SetSelectSQL(BiolifeSelectSQL());
  tblBiolife()->SetInsertSQL(BiolifeInsertSQL());
  tblBiolife()->SetModifySQL(BiolifeModifySQL());
  tblBiolife()->SetDeleteSQL(BiolifeDeleteSQL());
  tblBiolife()->SetRefreshSQL(BiolifeRefreshSQL());
  tblBiolife()->SetFieldNames({"SPECIES_NO", "CATEGORY", "COMMON_NAME", "SPECIES_NAME",
                               "LENGTH__CM_", "LENGTH_IN", "NOTES", "GRAPHIC"});
  tblBiolife()->SetHiddenFields({"NOTES", "GRAPHIC"});
}
