/*
 * Turns the contents of escape sequences into PostgreSQL text. A fixed table maps function names
 * to a new name or to a template with %1..%9 slots, and functionCall chooses between renaming,
 * filling the template or keeping the call as written. The other functions build typed literals or
 * casts, quoted identifiers, CASE and LIMIT clauses, and test a condition's words. None keeps
 * state; each works only on the arguments it is given.
 */
#include "data/SqlEscapeForms.h"

namespace planivo::sql::escape {

namespace {

using namespace Qt::Literals::StringLiterals;

// ODBC-style scalar functions. Arity -1: renamed, arguments as given. Otherwise the
// form takes exactly that many arguments, %1 .. %9 standing for them.
struct Function {
    const char* name;
    int arity;
    const char* form;
};

// Searched front to back with a case-insensitive name compare, so CURDATE and CURRENT_DATE are
// separate rows that share one form.
constexpr Function kFunctions[] = {
    // strings
    {"ASCII", -1, "ascii"},
    {"CHAR", -1, "chr"},
    {"CHAR_LENGTH", -1, "char_length"},
    {"CHARACTER_LENGTH", -1, "char_length"},
    {"CONCAT", -1, "concat"},
    {"LCASE", -1, "lower"},
    {"LEFT", -1, "left"},
    {"LENGTH", -1, "length"},
    {"LOCATE", 2, "strpos(%2, %1)"},
    {"LTRIM", -1, "ltrim"},
    {"OCTET_LENGTH", -1, "octet_length"},
    {"POSITION", -1, "position"},
    {"REPEAT", -1, "repeat"},
    {"REPLACE", -1, "replace"},
    {"RIGHT", -1, "right"},
    {"RTRIM", -1, "rtrim"},
    {"SPACE", 1, "repeat(' ', %1)"},
    {"SUBSTRING", -1, "substr"},
    {"UCASE", -1, "upper"},
    // numbers
    {"ABS", -1, "abs"},
    {"CEILING", -1, "ceil"},
    {"EXP", -1, "exp"},
    {"FLOOR", -1, "floor"},
    {"IFNULL", -1, "coalesce"},
    {"LOG", -1, "ln"},
    {"LOG10", -1, "log"},
    {"MOD", -1, "mod"},
    {"PI", 0, "pi()"},
    {"POWER", -1, "power"},
    {"RAND", 0, "random()"},
    {"ROUND", -1, "round"},
    {"SIGN", -1, "sign"},
    {"SQRT", -1, "sqrt"},
    {"TRUNCATE", -1, "trunc"},
    // dates and times
    {"CURDATE", 0, "current_date"},
    {"CURRENT_DATE", 0, "current_date"},
    {"CURRENT_TIME", 0, "localtime"},
    {"CURRENT_TIMESTAMP", 0, "localtimestamp"},
    {"CURTIME", 0, "localtime"},
    {"DAYNAME", 1, "to_char(%1, 'FMDay')"},
    {"DAYOFMONTH", 1, "extract(day from %1)"},
    {"DAYOFWEEK", 1, "(extract(dow from %1) + 1)"},
    {"DAYOFYEAR", 1, "extract(doy from %1)"},
    {"HOUR", 1, "extract(hour from %1)"},
    {"MINUTE", 1, "extract(minute from %1)"},
    {"MONTH", 1, "extract(month from %1)"},
    {"MONTHNAME", 1, "to_char(%1, 'FMMonth')"},
    {"NOW", 0, "now()"},
    {"QUARTER", 1, "extract(quarter from %1)"},
    {"SECOND", 1, "extract(second from %1)"},
    {"WEEK", 1, "extract(week from %1)"},
    {"YEAR", 1, "extract(year from %1)"},
    // system
    {"DATABASE", 0, "current_database()"},
    {"USER", 0, "current_user"},
};

const Function* findFunction(const QString& name)
{
    for (const Function& f : kFunctions)
        if (name.compare(QLatin1StringView(f.name), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QString call(const QString& name, const QStringList& args)
{
    return u"%1(%2)"_s.arg(name, args.join(u", "));
}

// Copies the form, replacing each '%' plus digit with the matching argument: "strpos(%2, %1)" with
// ("'b'", "s") gives "strpos(s, 'b')". The caller has checked that args holds exactly the arity,
// which covers every slot the form names.
QString fill(QLatin1StringView form, const QStringList& args)
{
    QString out;
    for (qsizetype i = 0; i < form.size(); ++i) {
        const char c = form[i].toLatin1();
        // At the last character the zero stands in for the next one, so a trailing '%' is copied
        // as text.
        const char digit = i + 1 < form.size() ? form[i + 1].toLatin1() : 0;
        if (c == '%' && digit >= '1' && digit <= '9') {
            out += args.at(digit - '1');
            ++i;
        } else {
            out += QLatin1Char(c);
        }
    }
    return out;
}

// One '...' literal and nothing else; a doubled quote stays inside.
bool isStringLiteral(const QString& s)
{
    if (s.size() < 2 || s.front() != u'\'' || s.back() != u'\'')
        return false;
    // A quote inside must be doubled: "'it''s'" passes, while "'a' || 'b'" fails at the quote
    // after a.
    for (qsizetype i = 1; i < s.size() - 1; ++i) {
        if (s[i] != u'\'')
            continue;
        if (s[i + 1] != u'\'')
            return false; // the literal closed before the end
        ++i;
    }
    return true;
}

} // namespace

QString functionCall(const QString& name, const QStringList& args)
{
    const Function* f = findFunction(name);
    if (!f)
        return call(name, args);
    const QLatin1StringView form(f->form);
    // A negative arity only renames: {fn LCASE(x)} becomes lower(x).
    if (f->arity < 0)
        return call(form, args);
    // A fixed-arity name given another count stays as written, so {fn PI(1)} becomes PI(1).
    if (args.size() != f->arity)
        return call(name, args);
    return fill(form, args);
}

QString typedValue(const QString& value, QLatin1StringView type)
{
    // A literal gets the type as a prefix, as in DATE '2024-03-01'; anything else, such as a
    // column d, becomes CAST(d AS DATE).
    if (isStringLiteral(value))
        return u"%1 %2"_s.arg(type, value);
    return u"CAST(%1 AS %2)"_s.arg(value, type);
}

QString quotedIdentifier(const QString& name)
{
    // Embedded quotes are doubled, so my"x becomes "my""x".
    if (name.startsWith(u'"'))
        return name;
    QString quoted = name;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

QString caseWhen(const QStringList& args)
{
    // Expects two or three arguments; any count other than two reads a third.
    if (args.size() == 2)
        return u"CASE WHEN %1 THEN %2 END"_s.arg(args.at(0), args.at(1));
    return u"CASE WHEN %1 THEN %2 ELSE %3 END"_s.arg(args.at(0), args.at(1), args.at(2));
}

QString limitClause(const QStringList& args)
{
    if (args.size() == 1)
        return u"LIMIT "_s + args.at(0);
    // The first of two arguments is the skip: limit(10, 20) becomes LIMIT 20 OFFSET 10.
    return u"LIMIT %1 OFFSET %2"_s.arg(args.at(1), args.at(0));
}

bool namesPostgres(QStringView condition)
{
    // Words are runs of letters and digits, so in "pg_version" the underscore ends the word "pg",
    // which matches.
    qsizetype i = 0;
    while (i < condition.size()) {
        while (i < condition.size() && !condition[i].isLetterOrNumber())
            ++i;
        const qsizetype start = i;
        while (i < condition.size() && condition[i].isLetterOrNumber())
            ++i;
        const QStringView word = condition.sliced(start, i - start);
        for (const char* name : {"PostgreSQL", "Postgres", "PG"})
            if (word.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

} // namespace planivo::sql::escape
