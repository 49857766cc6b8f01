/*
 * Fixes C number formatting and loads Qt's translations for the system language.
 */
#include "app/Startup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <clocale>

namespace planivo {

void prepareApplication()
{
    // Keeps the decimal point a dot when the C library reads and writes numbers, whatever the
    // system locale.
    std::setlocale(LC_NUMERIC, "C");

    auto* qtTexts = new QTranslator(QCoreApplication::instance());
    if (qtTexts->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    else
        delete qtTexts;
}

} // namespace planivo
