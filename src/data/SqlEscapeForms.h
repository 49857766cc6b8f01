#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The PostgreSQL forms of the escape sequences that SqlRewriter recognises. Arguments
// arrive already rewritten and trimmed.
namespace planivo::sql::escape {

// {fn NAME(args)}: the PostgreSQL call, or NAME(args) as written when the name is
// unknown or takes another number of arguments.
QString functionCall(const QString& name, const QStringList& args);

// {d}, {t}, {ts}, {bool}: a typed literal when the value is one string literal,
// else a cast. `type` is the PostgreSQL type name.
QString typedValue(const QString& value, QLatin1StringView type);

// {id name}: the name in double quotes, unless it already is quoted.
QString quotedIdentifier(const QString& name);

// {iif(c, a)} and {iif(c, a, b)}: a CASE expression.
QString caseWhen(const QStringList& args);

// {limit(rows)} and {limit(skip, rows)}.
QString limitClause(const QStringList& args);

// {if condition}: whether one of the condition's words names PostgreSQL.
bool namesPostgres(QStringView condition);

} // namespace planivo::sql::escape
