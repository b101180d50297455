#pragma once
// The program's version information: a table compiled into the program, with the usual ten
// string keys under one translation entry. Hands out plain values; owns nothing.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The string keys of a version table, in their usual order.
extern const QStringList VersionInfoKeys;

// A version table as an executable would carry it: translation entries (low 16 bits the
// language, high 16 bits the code page) and string values by their full query path
// ("\StringFileInfo\<language><code page>\<key>").
struct VersionInfoTable {
  QList<quint32> translations;
  QHash<QString, QString> strings;
};

// The program's own table (language 0x0C0A, code page 0x04E4, file version from the build).
const VersionInfoTable& ProgramVersionInfo();

// One string value of a table: empty when the table or the value is missing or empty; at most
// 261 characters, up to the first zero character.
QString VersionInfoValue(const VersionInfoTable& table, const QString& key);
// The same for the program's own table.
QString GetVersionInfoValue(const QString& key);
