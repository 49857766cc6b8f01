#pragma once

#include <QByteArray>
#include <QString>

// A reader and writer of initialization files: "[section]" lines followed by "key=value"
// lines, names matched without regard to letter case. A write changes only the line it
// needs (or adds one) and leaves every other byte of the file as it was.
namespace planivo::ini {

// The value of `key` in `section`: the text after the first '=', trimmed of blanks and of
// one pair of enclosing double or single quotes, cut to 2047 characters. A missing or
// unreadable file, section or key gives `defaultValue`.
QString readValue(const QString& path, const QString& section, const QString& key,
                  const QString& defaultValue);

// Stores `value` under `key` in `section`, creating the key, the section or the file as
// needed. A new file is in the ANSI code page; a file with a byte-order mark (UTF-8,
// UTF-16 LE or BE) keeps its encoding. The file is replaced through a temporary file, so
// a failed write never truncates it; where the directory takes no new file, a writable
// file is rewritten in place (and put back as it was when that fails). Throws
// planivo::Error("Unable to write to <path>") when the file cannot be written.
void writeValue(const QString& path, const QString& section, const QString& key,
                const QString& value);

// The same two on a file's bytes: whatever they are, the reading gives a value or the
// default, and the writing gives the file's new bytes.
QString valueIn(const QByteArray& file, const QString& section, const QString& key, const QString& defaultValue);
QByteArray withValue(const QByteArray& file, const QString& section, const QString& key, const QString& value);

} // namespace planivo::ini
