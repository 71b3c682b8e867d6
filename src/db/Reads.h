#pragma once

// Reads of the first row of a select, for the many places that want one
// value: the statement is opened, its first row read, and closed again
// however the read ends, so that the cached statement can be opened anew.

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>

#include "db/Database.h"
#include "db/NamedStatement.h"

namespace conversor::db {

// The first row's field, or nothing when the result is empty.
std::optional<QString> firstText(Connection& db, const QString& sql, const Params& params, QStringView field);
// The first row's fields, in the order asked (a null as the empty text), or
// nothing when the result is empty.
std::optional<QStringList> firstTexts(Connection& db, const QString& sql, const Params& params,
                                      std::initializer_list<QStringView> fields);
// The same, of a select that names its inputs.
std::optional<QString> firstText(Connection& db, const NamedStatement& select, const NamedParams& values,
                                 QStringView field);
std::optional<QStringList> firstTexts(Connection& db, const NamedStatement& select, const NamedParams& values,
                                      std::initializer_list<QStringView> fields);
// The first row's field; an empty result reads as 0, like a null.
std::int64_t firstInteger(Connection& db, const QString& sql, const Params& params, QStringView field);
Currency firstCurrency(Connection& db, const QString& sql, const Params& params, QStringView field);
// Whether the select returns a row at all.
bool hasRow(Connection& db, const QString& sql, const Params& params);

}  // namespace conversor::db
