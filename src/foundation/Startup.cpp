#include "foundation/Startup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <clocale>

namespace planivo {

void prepareApplication()
{
    std::setlocale(LC_NUMERIC, "C");

    // Where Qt keeps its translations, or a folder beside a program that carries its own Qt.
    auto* qtTexts = new QTranslator(QCoreApplication::instance());
    for (const QString& folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                  QCoreApplication::applicationDirPath() + QStringLiteral("/translations")}) {
        if (qtTexts->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(qtTexts);
            return;
        }
    }
    delete qtTexts;
}

} // namespace planivo
