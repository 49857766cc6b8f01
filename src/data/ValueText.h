#pragma once

#include "data/DateTimePattern.h"
#include "foundation/Regional.h"
#include "foundation/TextCodec.h"

#include <QString>
#include <string>

namespace planivo {

// How a column's values become text.
enum class ValueKind { Boolean, Integer, Numeric, Double, Money, Real, Date, Time, Timestamp, Text, Bytea };

// The kind for a column of the given PostgreSQL type (libpq's PQftype). Types without a
// rule of their own (uuid, interval, xml, oid, arrays, ranges, user types) are Text:
// the server's text as sent.
ValueKind valueKindOf(unsigned int typeOid);

// Turns a value as the server sends it in text form (in the connection's client
// encoding, DateStyle ISO) into the text the user sees, in the given regional formats. Built once per
// result; writing a value allocates nothing beyond the growth of the caller's buffer,
// unless the regional date or time format holds names of months or days.
class ValueFormatter {
public:
    ValueFormatter(const Regional& regional, text::Encoding encoding);

    // Appends the UTF-8 value text of one non-NULL value; raw is the server's text form.
    // A value not in the form expected for its kind is written as sent.
    void appendUtf8(ValueKind kind, const char* raw, size_t length, std::string& out) const;
    QString text(ValueKind kind, const char* raw, size_t length) const;

private:
    // Appends the value text and returns true, or appends nothing and returns false when
    // raw is not in the form its kind expects.
    bool appendByKind(ValueKind kind, const char* raw, size_t length, std::string& out) const;
    bool appendNumeric(const char* raw, size_t length, std::string& out) const;
    void appendGeneral(double value, std::string& out) const;

    text::Encoding m_encoding;
    std::string m_decimalSeparator; // UTF-8
    DateTimePattern m_date;
    DateTimePattern m_time;
};

} // namespace planivo
