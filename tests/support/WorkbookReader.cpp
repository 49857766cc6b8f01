#include "support/WorkbookReader.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include <utility>

// Python writes its answer to a file rather than to a pipe: under Wine a Unix program
// starts detached, without pipes or an exit code to wait for, so the reader waits for
// the file, which appears complete in one step.
QJsonObject readWorkbook(const QString& path)
{
    QTemporaryDir dir;
    const QString output = dir.filePath("workbook.json");
    EXPECT_TRUE(QProcess::startDetached("/usr/bin/python3", {PLANIVO_DUMP_WORKBOOK, path, output}));
    const QDeadlineTimer deadline(120000);
    while (!QFile::exists(output) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile file(output);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "dump_workbook.py gave no answer";
    const QJsonObject answer = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_FALSE(answer.contains("error")) << answer["error"].toString().toStdString();
    return answer;
}

QJsonArray readSheets(const QString& path)
{
    return readWorkbook(path)["sheets"].toArray();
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
