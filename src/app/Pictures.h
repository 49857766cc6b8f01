#pragma once

#include <QIcon>
#include <QPixmap>
#include <QPoint>

// The program's pictures, painted at run time with an alpha channel. Sizes are logical
// pixels; a device pixel ratio above 1 paints them sharp on a dense screen.
namespace planivo::pictures {

// Connection lights, 16 x 16: a green disc when connected, a red one when not.
QPixmap onlineLight(qreal devicePixelRatio = 1.0);
QPixmap offlineLight(qreal devicePixelRatio = 1.0);

// Button pictures, 32 x 32.
QPixmap magnifier(qreal devicePixelRatio = 1.0);
QPixmap spreadsheet(qreal devicePixelRatio = 1.0);
QPixmap openFolder(qreal devicePixelRatio = 1.0);

// The database-wait pointer, 32 x 32: an hourglass with "SQL" under it.
QPixmap sqlWaitPointer(qreal devicePixelRatio = 1.0);
inline constexpr QPoint sqlWaitPointerHotSpot{16, 11};

// A white magnifier on a blue disc; 32 x 32 and larger sizes for the task bar.
QIcon applicationIcon();

} // namespace planivo::pictures
