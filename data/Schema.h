#pragma once
// The tables the program works on (EMPLOYEE, BIOLIFE, ANIMALS) and the code that creates them
// in an empty database. Hands out plain strings; owns nothing.

#include <QStringList>

class Database;
class Transaction;

// The DDL statements, in the order they must run.
QStringList SchemaStatements();

// Runs SchemaStatements() in transaction and commits them (Firebird needs DDL committed before
// the new tables take rows). The transaction is left inactive; it starts again when next used.
void CreateSchema(Database& database, Transaction& transaction);
