#pragma once

#include <QString>
#include <QStringList>

namespace planivo::sql {

// Rewriting of an SQL text before it is sent to the server, in one pass from its start.
//
// Protected regions: '...' (a doubled quote stays inside), "...", -- to the end of the
// line, /* ... */ (nested like the server nests them) and $$ ... $$ or $tag$ ... $tag$
// (a '$' that continues a name, as in a$b$, opens nothing). An unterminated region runs
// to the end of the text.
//
// Parameters, outside protected regions: ":name" (letters, digits, _ # $ .) or ':"any
// name"' becomes a marker $1, $2, ... A colon is left alone when doubled (the :: cast),
// when followed by a blank, tab, line break, '=' or the end of the text, when preceded
// by a letter, digit, _ # $ or '"', and when no name follows it (as in arr[:]). The same
// name, in any letter case, gets the same marker. '?' becomes a marker of its own each
// time, named "?"; "??" stands for one literal '?'.
//
// '!' and '&' are never rewritten: 'R&D', !~, !! and 6&3 reach the server as written.
//
// Escape sequences, outside quotes and comments but inside dollar quotes: a '{' not
// followed by four or more of 0-9 A-F a-f $ - (a GUID, say) opens a sequence that ends
// at its '}'. Parameters inside are rewritten as around it. A '{' that opens
// nothing, and the '}' after it, are text, as is a '}' that closes nothing.
//
//   {d 'yyyy-mm-dd'}           DATE 'yyyy-mm-dd'     (not a literal: CAST(x AS DATE))
//   {t 'hh:mm:ss'}             TIME 'hh:mm:ss'       (or CAST(x AS TIME))
//   {ts 'yyyy-mm-dd hh:mm:ss'} TIMESTAMP '...'       (or CAST(x AS TIMESTAMP))
//   {bool x}                   BOOLEAN 'x' or CAST(x AS BOOLEAN)
//   {e 1.5E3}                  1.5E3
//   {id Nome Cliente}          "Nome Cliente"        (already quoted: as written)
//   {escape '\'}               ESCAPE '\'
//   {oj a LEFT JOIN b ON ...}  a LEFT JOIN b ON ...
//   {fn UCASE(x)}              upper(x)              (table in SqlEscapeForms.cpp; an
//                                                     unknown name or arity: as written)
//   {iif(c, a, b)}             CASE WHEN c THEN a ELSE b END  ({iif(c, a)}: no ELSE)
//   {limit(rows)}              LIMIT rows
//   {limit(skip, rows)}        LIMIT rows OFFSET skip
//   {if PostgreSQL} .. {fi}    the text between, kept when a word of the condition is
//                              PostgreSQL, Postgres or PG (any case), else dropped with
//                              its parameters
//   {anything else}            as written, braces included
// Text after the ')' of fn, iif and limit, up to the '}', is kept after the form.

struct RewrittenSql {
    QString text;           // ready to send
    QStringList parameters; // the name of marker $n at index n - 1 ("?" for a '?')
};

// Throws planivo::Error when an escape sequence lacks a character ('}', '(' or ')',
// named in the message), has no {fi} after its {if}, gives iif or limit a wrong number
// of arguments, or nests more than 100 deep.
RewrittenSql rewrite(const QString& sql);

} // namespace planivo::sql
