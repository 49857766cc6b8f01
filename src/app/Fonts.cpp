#include "app/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace planivo {

namespace {

// DejaVu Sans Condensed is about as wide as Tahoma and Segoe UI; plain DejaVu Sans is
// the last resort.
QFont firstInstalled(std::initializer_list<const char*> families, int pixelSize, bool bold)
{
    const QStringList installed = QFontDatabase::families();
    QFont font;
    for (const char* family : families) {
        if (installed.contains(QLatin1String(family), Qt::CaseInsensitive)) {
            font.setFamily(QString::fromLatin1(family));
            break;
        }
    }
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

QFont tahoma(int pixelSize, bool bold)
{
    return firstInstalled({"Tahoma", "DejaVu Sans Condensed", "DejaVu Sans"}, pixelSize, bold);
}

QFont segoeUi(int pixelSize)
{
    return firstInstalled({"Segoe UI", "DejaVu Sans Condensed", "DejaVu Sans"}, pixelSize, false);
}

} // namespace planivo
