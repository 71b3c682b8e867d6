#pragma once

#include <QString>

namespace conversor::db {

// Creates a new database file holding every table and generator that the
// routines read or write, with the types a municipal database has them
// (character set WIN1252). Throws DatabaseError; refuses an existing file
// and a server path. `forcedWrites` off trades safety after a power cut for
// speed, for databases of tests that are thrown away.
void createCatalogueDatabase(const QString& path, const QString& user = QStringLiteral("ZETUSR"),
                             bool forcedWrites = true);

// A short text that changes whenever the tables or generators made above
// change (a hash of their definitions), for keeping ready-made copies.
QString catalogueFingerprint();

}  // namespace conversor::db
