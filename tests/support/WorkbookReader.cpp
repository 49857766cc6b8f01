#include "support/WorkbookReader.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Python writes its answer to a file rather than to a pipe: under Wine a Unix program
// starts detached, without pipes or an exit code to wait for, so the reader waits for
// the file, which appears complete in one step. `reader` picks dump_workbook.py's reader.
QJsonObject dumpWorkbook(const QString& path, const QStringList& reader)
{
    QTemporaryDir dir;
    const QString output = dir.filePath("workbook.json");
    EXPECT_TRUE(QProcess::startDetached("/usr/bin/python3", QStringList{PLANIVO_DUMP_WORKBOOK, path, output} + reader));
    const QDeadlineTimer deadline(300000);  // LibreOffice takes a while to start on a busy machine
    while (!QFile::exists(output) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile file(output);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "dump_workbook.py gave no answer";
    const QJsonObject answer = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_FALSE(answer.contains("error")) << answer["error"].toString().toStdString();
    return answer;
}

} // namespace

QJsonObject readWorkbook(const QString& path)
{
    return dumpWorkbook(path, {});
}

QJsonArray readSheets(const QString& path)
{
    return readWorkbook(path)["sheets"].toArray();
}

QJsonArray readSheetsReadOnly(const QString& path)
{
    return dumpWorkbook(path, {"read_only"})["sheets"].toArray();
}

QList<QStringList> readFirstSheetWithLibreOffice(const QString& path)
{
    QList<QStringList> rows;
    for (const QJsonValue& row : dumpWorkbook(path, {"libreoffice"})["rows"].toArray())
        rows << row.toVariant().toStringList();
    return rows;
}
