#pragma once

#include <QFont>

namespace planivo {

// The window fonts, sized in pixels. Where a family is not installed, a sans-serif of
// similar width stands in, so texts still fit the fixed control sizes.
QFont tahoma(int pixelSize, bool bold = false);
QFont segoeUi(int pixelSize);

} // namespace planivo
