#pragma once

#include <QApplication>
#include <QString>

namespace planivo {

// Gives every window of the program the named style, which the executable carries among
// its resources (":/styles/<name>"): a flat light look on top of Fusion, with hints that
// appear after 500 ms. Returns false, and changes nothing, when no style has that name.
bool applyWindowStyle(QApplication& app, const QString& name);

} // namespace planivo
