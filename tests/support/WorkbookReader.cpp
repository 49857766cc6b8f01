#include "support/WorkbookReader.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <utility>

QJsonArray readSheets(const QString& path)
{
    QProcess python;
    python.start("/usr/bin/python3", {PLANIVO_DUMP_WORKBOOK, path});
    const bool finished = python.waitForFinished(120000);
    EXPECT_TRUE(finished && python.exitCode() == 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object()["sheets"].toArray();
}

namespace {

// RFC 4180 fields: separated by commas, quoted when they hold a comma, quote or line break.
QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"')
                field += text.at(++i);
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << std::exchange(field, QString());
        } else if (c == u'\n') {
            row << std::exchange(field, QString());
            rows << std::exchange(row, QStringList());
        } else if (c != u'\r') {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

} // namespace

QList<QStringList> readFirstSheetWithLibreOffice(const QString& path)
{
    QTemporaryDir work;
    EXPECT_TRUE(work.isValid());
    // 44 = comma, 34 = double quote, 76 = UTF-8.
    QProcess office;
    office.start("soffice", {"-env:UserInstallation=" + QUrl::fromLocalFile(work.filePath("profile")).toString(),
                             "--headless", "--norestore", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76",
                             "--outdir", work.path(), path});
    const bool finished = office.waitForFinished(180000);
    EXPECT_TRUE(finished && office.exitCode() == 0) << office.readAllStandardError().toStdString();
    QFile csv(work.filePath(QFileInfo(path).completeBaseName() + ".csv"));
    EXPECT_TRUE(csv.open(QIODevice::ReadOnly))
        << "no CSV from LibreOffice: " << office.readAllStandardOutput().toStdString()
        << office.readAllStandardError().toStdString();
    return parseCsv(QString::fromUtf8(csv.readAll()));
}
