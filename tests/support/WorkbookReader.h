#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// The workbook as an independent reader (openpyxl, through support/dump_workbook.py)
// sees it: "sheets", one JSON object per sheet, and "comma_numbers", the XML attributes
// that hold a number with a decimal comma.
QJsonObject readWorkbook(const QString& path);
QJsonArray readSheets(const QString& path);

// The first sheet's cell texts as a second reader, LibreOffice, sees them (converted to
// CSV headless, with a profile of its own so that runs in parallel do not meet).
QList<QStringList> readFirstSheetWithLibreOffice(const QString& path);

// Each sheet as openpyxl's read-only mode (the one pandas uses) sees it: "dimension", the
// size the sheet declares, and "row_widths", the distinct numbers of cells it yields a row.
QJsonArray readSheetsReadOnly(const QString& path);

inline QJsonArray rowsOf(const QJsonValue& sheet)
{
    return sheet["rows"].toArray();
}

inline QJsonValue cellOf(const QJsonValue& sheet, int row, int column)
{
    return rowsOf(sheet).at(row).toArray().at(column);
}
