#include "support/WorkbookReader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

QJsonArray readSheets(const QString& path)
{
    QProcess python;
    python.start("/usr/bin/python3", {PLANIVO_DUMP_WORKBOOK, path});
    const bool finished = python.waitForFinished(120000);
    EXPECT_TRUE(finished && python.exitCode() == 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object()["sheets"].toArray();
}
