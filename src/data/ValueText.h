#pragma once
// TEMPORARY STUB (not committed)
#include "app/Regional.h"
#include <QString>
#include <string>
namespace planivo {
enum class ValueKind { Boolean, Integer, Numeric, Double, Money, Real, Date, Time, Timestamp, Text, Bytea };
inline ValueKind valueKindOf(unsigned int) { return ValueKind::Text; }
class ValueFormatter {
public:
    explicit ValueFormatter(const Regional&) {}
    void appendUtf8(ValueKind, const char* raw, size_t length, std::string& out) const { out.append(raw, length); }
    QString text(ValueKind, const char* raw, size_t length) const { return QString::fromLatin1(raw, length); }
};
}
