/*
 * Each function builds a fresh list of SQL lines for one statement, with parameters named after
 * the columns they fill. Update and delete find their row by OLD_SPECIES_NO, while refresh looks
 * it up by SPECIES_NO.
 */
#pragma once
// The statements of the species dataset tblBiolife: the module's own knowledge of BIOLIFE.

#include <QStringList>

inline QStringList BiolifeSelectSQL() {
  // The first two literals have no comma between them, so they join into one entry and the list
  // holds two lines.
  return {
      "select SPECIES_NO, CATEGORY, COMMON_NAME, SPECIES_NAME, LENGTH__CM_, LENGTH_IN, NOTES, "
      "GRAPHIC from BIOLIFE",
      "order by SPECIES_NO",
  };
}

inline QStringList BiolifeInsertSQL() {
  return {
      "insert into BIOLIFE",
      "  (CATEGORY, COMMON_NAME, GRAPHIC, LENGTH__CM_, LENGTH_IN, NOTES, SPECIES_NAME, ",
      "   SPECIES_NO)",
      "values",
      "  (:CATEGORY, :COMMON_NAME, :GRAPHIC, :LENGTH__CM_, :LENGTH_IN, :NOTES, ",
      "   :SPECIES_NAME, :SPECIES_NO)",
  };
}

// The key itself can change: editing SPECIES_NO from 5 to 7 matches the row on 5 and writes 7.
inline QStringList BiolifeModifySQL() {
  return {
      "update BIOLIFE",
      "set",
      "  CATEGORY = :CATEGORY,",
      "  COMMON_NAME = :COMMON_NAME,",
      "  GRAPHIC = :GRAPHIC,",
      "  LENGTH__CM_ = :LENGTH__CM_,",
      "  LENGTH_IN = :LENGTH_IN,",
      "  NOTES = :NOTES,",
      "  SPECIES_NAME = :SPECIES_NAME,",
      "  SPECIES_NO = :SPECIES_NO",
      "where",
      "  SPECIES_NO = :OLD_SPECIES_NO",
  };
}

inline QStringList BiolifeDeleteSQL() {
  return {
      "delete from BIOLIFE",
      "where",
      "  SPECIES_NO = :OLD_SPECIES_NO",
  };
}

// Reads the same eight columns as the select, for one row.
inline QStringList BiolifeRefreshSQL() {
  return {
      "Select ",         "  SPECIES_NO,",  "  CATEGORY,",  "  COMMON_NAME,",
      "  SPECIES_NAME,", "  LENGTH__CM_,", "  LENGTH_IN,", "  NOTES,",
      "  GRAPHIC",       "from BIOLIFE ",  "where",        "  SPECIES_NO = :SPECIES_NO",
  };
}
