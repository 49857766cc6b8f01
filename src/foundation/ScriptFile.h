#pragma once

#include <QString>

namespace planivo {

// Reads a script file whole: UTF-8, UTF-16 LE or UTF-16 BE by its byte-order mark (the
// mark is dropped); without a mark UTF-8 when its bytes are valid UTF-8, else the ANSI
// code page. Every line break becomes CR LF.
// Throws planivo::Error("Cannot open file "<path>". <reason>") when it cannot be read,
// "Text exceeds memo capacity" (before reading) when its size alone tells that it is too
// large for the query box, and an error naming the file when it holds a NUL character.
QString readScriptFile(const QString& path);

} // namespace planivo
