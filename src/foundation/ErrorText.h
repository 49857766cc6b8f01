#pragma once

#include "foundation/Error.h"

#include <QString>

namespace planivo {

// The text of the default error box: the innermost non-empty message, with a full stop
// appended when its last character's code is greater than that of ".".
QString errorBoxText(const Error& error);

// The application title from the executable's path: its first 255 characters, the file
// name after the last separator, cut at its first full stop, every character after the
// first in lower case ("MY.TOOL.EXE" gives "My").
QString applicationTitleFrom(const QString& executablePath);

} // namespace planivo
