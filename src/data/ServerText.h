#pragma once

#include "data/DateTimePattern.h"

#include <string>

// Readers of the text forms in which the server sends values (DateStyle ISO). Each
// returns false, or 0, when the text is not in the form it reads.
namespace planivo::server {

// "2024-03-01", "0044-03-15 BC".
bool readDate(const char* raw, size_t length, DateTimeFields& date);
// "13:45:07", "13:45:07.123456", "13:45:07.5-03:30"; the fraction and the zone are dropped.
bool readTime(const char* raw, size_t length, DateTimeFields& time);
// "2024-03-01 13:45:07.123", "2024-03-01 13:45:07-03", "0044-03-15 12:00:00 BC"; the zone is
// dropped, leaving the clock time as the session shows it. fraction tells whether the seconds
// have a fraction other than zero.
bool readTimestamp(const char* raw, size_t length, DateTimeFields& timestamp, bool& fraction);

// The amount of a money value formatted by the server's lc_monetary, written into number
// as "[-]digits[.digits]"; returns its size.
size_t readMoney(const char* raw, size_t length, char (&number)[64]);

// Appends the bytes of a bytea in the hex form ("\x48656c") or the escape form
// ("a\\b\001"), each read as a character of the ANSI code page; appends nothing when it fails.
bool appendByteaAsAnsi(const char* raw, size_t length, std::string& out);

} // namespace planivo::server
