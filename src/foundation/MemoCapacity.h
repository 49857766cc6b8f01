#pragma once

#include "foundation/Error.h"

namespace planivo {

// What the query box holds comfortably; a longer text is refused.
inline constexpr qsizetype kMemoCapacity = 4 * 1024 * 1024;

// Throws planivo::Error("Text exceeds memo capacity") for a text of more characters.
inline void checkMemoCapacity(qint64 characters)
{
    if (characters > kMemoCapacity)
        throw Error(QStringLiteral("Text exceeds memo capacity"));
}

} // namespace planivo
