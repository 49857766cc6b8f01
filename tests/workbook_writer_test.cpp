/*
 * Tests WorkbookWriter, which writes rows of optional texts into an xlsx file, and
 * BackgroundRowWriter, which feeds a WorkbookWriter from a thread of its own. Each test writes
 * into a QTemporaryDir and reads the result back through openpyxl, its read-only mode or
 * LibreOffice, so the file is judged by what independent programs see. The helpers build a
 * workbook from a table of rows, pick values, column widths and format facts out of the readers'
 * JSON, and list a directory's entries. The failure tests also check that no scratch file remains
 * and that an existing target changes only when a write finishes.
 */
#include "export/BackgroundRowWriter.h"
#include "export/WorkbookWriter.h"
#include "foundation/Error.h"
#include "foundation/Platform.h"
#include "support/QtPrint.h"
#include "support/WorkbookReader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace planivo;

namespace {

using Row = std::vector<std::optional<std::string>>;

// Each row's cells go to consecutive column indexes: a present value through writeText, a missing
// one through writeEmpty, then endRow. finish closes the workbook and returns its summary.
WorkbookSummary writeWorkbook(const QString& path, const std::vector<std::string>& headers,
                              const std::vector<Row>& rows, WorkbookOptions options = {})
{
    WorkbookWriter writer(path, headers, options);
    for (const Row& row : rows) {
        for (size_t column = 0; column < row.size(); ++column) {
            if (row[column])
                writer.writeText(int(column), *row[column]);
            else
                writer.writeEmpty(int(column));
        }
        writer.endRow();
    }
    return writer.finish();
}

QJsonValue value(const QJsonValue& sheet, int row, int column)
{
    // Row 0 of the reader's rows is the header row, so data row i is read at row i + 1.
    return rowsOf(sheet).at(row).toArray().at(column).toObject().value("value");
}

double widthOfColumn(const QJsonValue& sheet, int column)
{
    // Column ranges use 1-based inclusive min and max. The result is -1 when no range covers the
    // column, which fails any EXPECT_NEAR against a real width.
    for (const QJsonValue& range : sheet["columns"].toArray()) {
        if (range["min"].toInt() <= column && column <= range["max"].toInt())
            return range["width"].toDouble();
    }
    return -1;
}

// The distinct numbers of cells a row that openpyxl's read-only mode yields, as "[4]".
QString rowWidths(const QJsonValue& readOnlySheet)
{
    return QString::fromUtf8(QJsonDocument(readOnlySheet["row_widths"].toArray()).toJson(QJsonDocument::Compact));
}

QStringList entries(const QString& directory)
{
    // Hidden and system files are listed too, so a leftover temporary or lock file would show;
    // only . and .. are left out.
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, which differs from any finished workbook.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every cell and every column carries the text format, and the sheet does not warn
// about numbers stored as text.
void expectTextFormattedThroughout(const QJsonValue& sheet)
{
    for (const QJsonValue& row : rowsOf(sheet)) {
        for (const QJsonValue& cell : row.toArray()) {
            // Every cell, empty ones included, must carry the text format. Those with a value must
            // be stored as strings, so that, for example, 00123 is not turned into a number.
            EXPECT_EQ(cell["format"].toString(), "@");
            if (!cell["value"].isNull()) {
                EXPECT_EQ(cell["type"].toString(), "s") << cell["value"].toString().toStdString();
            }
        }
    }
    // The column ranges must follow each other from column 1 without gaps and end at column 16384,
    // the last one Excel has. 16385 is one past it.
    int nextColumn = 1;
    for (const QJsonValue& range : sheet["columns"].toArray()) {
        EXPECT_EQ(range["min"].toInt(), nextColumn);
        EXPECT_EQ(range["format"].toString(), "@");
        nextColumn = range["max"].toInt() + 1;
    }
    EXPECT_EQ(nextColumn, 16385);
    // One ignored-error rule over the whole sheet, A1:XFD1048576, must switch off the warning
    // about numbers stored as text.
    const QJsonArray ignored = sheet["ignored_errors"].toArray();
    ASSERT_EQ(ignored.size(), 1);
    EXPECT_EQ(ignored[0]["sqref"].toString(), "A1:XFD1048576");
    EXPECT_EQ(ignored[0]["numberStoredAsText"].toString(), "1");
}

} // namespace

TEST(WorkbookWriter, WritesEveryValueAsTextUnderTheHeaders)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Exporta_Quorvi.xlsx");
    // Ten two-byte characters, 20 bytes in all. Column 3's width must follow the characters, not
    // the bytes.
    const std::string accents = "\xC3\xA3\xC3\xA3\xC3\xA3\xC3\xA3\xC3\xA3\xC3\xA3\xC3\xA3\xC3\xA3\xC3\xA3\xC3\xA3";
    // What goes in, and the text that Excel reads back.
    const std::vector<std::pair<std::string, QString>> texts = {
        {"00123", "00123"},
        {"1,5", "1,5"},
        {"=SUM(A1)", "=SUM(A1)"},
        {" 7 ", " 7 "},
        {"_x0041_", "_x0041_"},                             // not an escape of "A"
        {"_x0041\x01", QString("_x0041\x01")},              // nor with a control character after it
        {"a\x01" "b\r\nc", QString("a\x01" "b\r\nc")},
        {"\xFF" "ok\xEF\xBF\xBF", QString::fromUtf8("\xEF\xBF\xBDok\xEF\xBF\xBD")},  // not UTF-8, not XML
    };
    std::vector<Row> rows;
    // Column 0 holds the text under test. Column 1 alternates between an empty string and a
    // missing cell, and both must read back as null. Row 0 also gets the accents in column 2 and
    // 300 characters in column 3, to reach the width cap.
    for (size_t i = 0; i < texts.size(); ++i)
        rows.push_back({texts[i].first, i % 2 ? std::optional<std::string>("") : std::nullopt,
                        i == 0 ? accents : "ok", i == 0 ? std::string(300, 'x') : "y"});

    // The second header is empty, and the column must still be written and formatted.
    const WorkbookSummary summary = writeWorkbook(path, {"valor", "", "acentos", "longo"}, rows);
    EXPECT_EQ(summary.sheets, 1);
    EXPECT_EQ(summary.cellsCut, 0);

    const QJsonArray sheets = readSheets(path);
    ASSERT_EQ(sheets.size(), 1);
    const QJsonValue sheet = sheets[0];
    EXPECT_EQ(sheet["name"].toString(), "Planilha1");
    EXPECT_EQ(value(sheet, 0, 0).toString(), "valor");
    EXPECT_EQ(value(sheet, 0, 3).toString(), "longo");
    // One header row plus the eight texts.
    ASSERT_EQ(rowsOf(sheet).size(), qsizetype(texts.size() + 1));
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(value(sheet, int(i) + 1, 0).toString(), texts[i].second) << i;
        EXPECT_TRUE(value(sheet, int(i) + 1, 1).isNull()) << i;
    }
    expectTextFormattedThroughout(sheet);
    // The sheet declares the cells written, not the columns formatted past them.
    const QJsonArray readOnly = readSheetsReadOnly(path);
    ASSERT_EQ(readOnly.size(), 1);
    // Four columns by nine rows. Every row yields four cells, even where column 1 has no value.
    EXPECT_EQ(readOnly[0]["dimension"].toString(), "A1:D9");
    EXPECT_EQ(rowWidths(readOnly[0]), "[4]");

    // Widths follow the longest text in characters, with the tolerance allowing about one
    // character of margin. "=SUM(A1)" has eight characters.
    EXPECT_NEAR(widthOfColumn(sheet, 1), 9, 1);    // "=SUM(A1)"
    EXPECT_NEAR(widthOfColumn(sheet, 2), 8.43, 1); // nothing in it: the default width
    EXPECT_NEAR(widthOfColumn(sheet, 3), 11, 1);   // ten characters in twenty bytes
    EXPECT_NEAR(widthOfColumn(sheet, 4), 255, 1);  // Excel's widest
    EXPECT_NEAR(widthOfColumn(sheet, 5), 8.43, 1); // beyond the data
}

// Enough rows that their compression runs through many blocks while they are still being
// written: two independent readers see every text exactly as it went in.
TEST(WorkbookWriter, ManyRowsReadTheSameInOpenpyxlAndLibreOffice)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Exporta_Quorvi.xlsx");
    const std::vector<std::string> headers{"id", "c\xC3\xB3" "digo", "nome", "obs"};
    // 15,000 rows, so that compression runs through many blocks while rows are still being
    // written.
    constexpr int kRows = 15000;
    std::vector<Row> rows;
    for (int i = 0; i < kRows; ++i) {
        // i * 7919 % 1000003 spreads the numbers over many digit counts, and 15000 * 7919 still
        // fits in an int. Zero-padding to eight characters checks that leading zeros survive as
        // text.
        const std::string n = std::to_string(i * 7919 % 1000003);
        // Names alternate between XML-special characters and quotes with commas, which CSV output
        // must quote. Every seventh row has no obs, and obs lengths cycle so the cells vary in
        // size.
        rows.push_back({std::to_string(i), std::string(8 - std::min<size_t>(8, n.size()), '0') + n,
                        "Concei\xC3\xA7\xC3\xA3o " + n + (i % 3 ? " & <Cia>" : " \"S/A\", Ltda"),
                        i % 7 ? std::optional<std::string>("obs " + std::string(i % 41, char('a' + i % 26)))
                              : std::nullopt});
    }
    writeWorkbook(path, headers, rows);

    // Row 0 is expected to hold the headers. A missing cell is expected as an empty string, which
    // equals how both readers give it.
    const auto expected = [&](int row, int column) {
        const std::optional<std::string>& text = row == 0 ? headers[column] : rows[row - 1][column];
        return text ? QString::fromStdString(*text) : QString();
    };
    const QJsonArray sheets = readSheets(path);
    ASSERT_EQ(sheets.size(), 1);
    ASSERT_EQ(rowsOf(sheets[0]).size(), kRows + 1);
    const QList<QStringList> office = readFirstSheetWithLibreOffice(path);
    ASSERT_EQ(office.size(), kRows + 1);
    int mismatches = 0;
    // Checking stops after five mismatches, so a systematic fault does not flood the output. A
    // LibreOffice row without exactly four fields also counts as a mismatch, and value() gives an
    // empty string for a field that is absent instead of failing.
    for (int row = 0; row <= kRows && mismatches < 5; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QString text = expected(row, column);
            const QString openpyxl = value(sheets[0], row, column).toString();
            const QString libreOffice = office[row].value(column);
            if (openpyxl != text || libreOffice != text || office[row].size() != 4) {
                ++mismatches;
                ADD_FAILURE() << "row " << row << " column " << column << ": expected \"" << text.toStdString()
                              << "\", openpyxl \"" << openpyxl.toStdString() << "\", LibreOffice \""
                              << libreOffice.toStdString() << "\"";
            }
        }
    }
}

// The export hands its rows to the writer on a thread of its own, in small batches here so
// that the queue fills and the worksheets change on that thread.
TEST(BackgroundRowWriter, HandsRowsOverInOrderAndPassesAFailureBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Exporta_Quorvi.xlsx");
    constexpr int kRows = 2500;
    // Cells where (row + column) % 11 == 0 are missing. Column 2 adds accented and XML-special
    // text.
    const auto text = [](int row, int column) -> std::optional<std::string> {
        if ((row + column) % 11 == 0)
            return std::nullopt;
        return std::to_string(row) + (column == 2 ? " Concei\xC3\xA7\xC3\xA3o & <Cia>" : "");
    };
    {
        // The checks below expect this option to split the 2,500 rows into sheets of 1,000, 1,000
        // and 500 data rows.
        WorkbookWriter writer(path, {"a", "b", "c"}, WorkbookOptions{1000});
        {
            // The background writer is destroyed at the closing brace, before finish is called on
            // the writer it feeds.
            BackgroundRowWriter background(writer, 3);
            CellBatch batch;
            // The loop retries the hand-over, waiting up to a millisecond for room each time,
            // until the writer thread takes the batch.
            const auto handOver = [&] {
                while (!background.trySubmit(batch))
                    background.waitForRoom(std::chrono::milliseconds(1));
            };
            for (int row = 0; row < kRows; ++row) {
                for (int column = 0; column < 3; ++column) {
                    const std::optional<std::string> cell = text(row, column);
                    // Each cell's bytes go onto one shared text buffer. endCell marks where the
                    // cell ends, and its flag tells a missing cell from an empty one.
                    batch.text() += cell.value_or("");
                    batch.endCell(cell.has_value());
                }
                batch.endRow();
                // Batches hold seven rows. 2500 = 357 * 7 + 1, so the final hand-over after the
                // loop sends the last row.
                if (batch.rows() == 7)
                    handOver();
            }
            handOver();
            // endRows announces that no more rows come. waitUntilWritten then returns false after
            // each 10 ms wait until every row has been written.
            background.endRows();
            while (!background.waitUntilWritten(std::chrono::milliseconds(10))) {
            }
            EXPECT_EQ(background.rowsWritten(), kRows);
        }
        EXPECT_EQ(writer.finish().sheets, 3);
    }
    const QJsonArray sheets = readSheets(path);
    ASSERT_EQ(sheets.size(), 3);
    int mismatches = 0;
    for (int row = 0; row < kRows && mismatches < 5; ++row) {
        // Row r is on sheet r / 1000, at row r % 1000 + 1 below the header. For example, row 2345
        // is at row 346 of the third sheet.
        const QJsonValue& sheet = sheets[row / 1000];
        for (int column = 0; column < 3; ++column) {
            // A missing cell reads back as null, whose text is empty, matching value_or("").
            const QString expected = QString::fromStdString(text(row, column).value_or(""));
            const QString written = value(sheet, row % 1000 + 1, column).toString();
            if (written != expected) {
                ++mismatches;
                ADD_FAILURE() << "row " << row << " column " << column << ": \"" << written.toStdString() << "\"";
            }
        }
    }

    // A cell the writer refuses (a column without a header) stops the thread; the
    // caller gets the failure, not a finished export.
    WorkbookWriter writer(dir.filePath("outro.xlsx"), {"a"});
    // The batch below has a second cell under a single header. The test expects the failure to
    // reach the caller as out_of_range from waitUntilWritten, with no row counted as written.
    BackgroundRowWriter background(writer, 2);
    CellBatch batch;
    batch.text() += "1";
    batch.endCell(true);
    batch.endCell(false);
    batch.endRow();
    ASSERT_TRUE(background.trySubmit(batch));
    background.endRows();
    EXPECT_THROW(
        {
            while (!background.waitUntilWritten(std::chrono::milliseconds(10))) {
            }
        },
        std::out_of_range);
    EXPECT_EQ(background.rowsWritten(), 0);
}

TEST(WorkbookWriter, RowsBeyondASheetContinueOnTheNextUnderTheHeader)
{
    // With three data rows per sheet, 8 rows split into 3 + 3 + 2. 6 rows fill exactly two sheets
    // without an empty third, and 0 rows still give one sheet holding only the header.
    for (const auto& [rowCount, sheetCount] : {std::pair{8, 3}, {6, 2}, {0, 1}}) {
        QTemporaryDir dir;
        const QString path = dir.filePath("Exporta_Quorvi.xlsx");
        std::vector<Row> rows;
        for (int i = 1; i <= rowCount; ++i)
            rows.push_back({std::to_string(i), std::to_string(2 * i)});

        const WorkbookSummary summary = writeWorkbook(path, {"n", "dobro"}, rows, {.maxDataRowsPerSheet = 3});
        EXPECT_EQ(summary.sheets, sheetCount);

        const QJsonArray sheets = readSheets(path);
        ASSERT_EQ(sheets.size(), sheetCount) << rowCount;
        const QJsonArray readOnly = readSheetsReadOnly(path);
        ASSERT_EQ(readOnly.size(), sheetCount);
        // The counter runs across all sheets and must end at rowCount + 1, so that no row is lost
        // or repeated.
        int expected = 1;
        for (int s = 0; s < sheetCount; ++s) {
            const QJsonValue sheet = sheets[s];
            EXPECT_EQ(sheet["name"].toString(), QString("Planilha%1").arg(s + 1));
            EXPECT_EQ(value(sheet, 0, 0).toString(), "n");
            EXPECT_EQ(value(sheet, 0, 1).toString(), "dobro");
            for (int r = 1; r < rowsOf(sheet).size(); ++r, ++expected) {
                EXPECT_EQ(value(sheet, r, 0).toString(), QString::number(expected));
                EXPECT_EQ(value(sheet, r, 1).toString(), QString::number(2 * expected));
            }
            expectTextFormattedThroughout(sheet);
            // The declared size covers only the two written columns and the sheet's rows, header
            // included.
            EXPECT_EQ(readOnly[s]["dimension"].toString(), QString("A1:B%1").arg(rowsOf(sheet).size()));
            EXPECT_EQ(rowWidths(readOnly[s]), "[2]");
        }
        EXPECT_EQ(expected, rowCount + 1) << "every row once, in order";
    }
}

// Excel's limit counts characters as Excel reads them back: an underscore that has to be
// escaped ("_x005F_") is one, however much longer it is in the file.
TEST(WorkbookWriter, ValuesLongerThanACellAreCutBetweenCharactersAndCounted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Exporta_Quorvi.xlsx");
    // 32,766 characters, one below the cell limit of 32,767, so each case decides what happens at
    // the last character that fits.
    const std::string filler(32766, 'a');
    const auto escapes = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "_x0041_";
        return text;
    };
    struct Case {
        const char* header;
        std::string value;
        std::string kept;
    };
    // "acento" cuts the second c-cedilla whole rather than splitting its two bytes. In "escape",
    // the literal _x0041_ counts as seven characters, so only 32,760 letters follow it.
    // escapes(4681) is exactly 32,767 characters, so the extra "a" is dropped.
    const std::vector<Case> cases = {
        {"exato", filler + "a", filler + "a"},                                  // exactly the limit
        {"acento", filler + "\xC3\xA7\xC3\xA7", filler + "\xC3\xA7"},         // cut inside the second c-cedilla
        {"emoji", filler + "\xF0\x9F\x98\x80", filler},                       // counts two in Excel: does not fit
        {"escape", "_x0041_" + filler, "_x0041_" + filler.substr(6)},
        {"escapes", escapes(4000), escapes(4000)},                              // 28,000 characters, 52,000 in the file
        {"escapes_demais", escapes(4681) + "a", escapes(4681)},                 // 32,768 characters
    };
    std::vector<std::string> headers;
    Row row;
    for (const Case& c : cases) {
        headers.push_back(c.header);
        row.push_back(c.value);
    }

    const WorkbookSummary summary = writeWorkbook(path, headers, {row});
    // Four of the six values are cut: acento, emoji, escape and escapes_demais.
    EXPECT_EQ(summary.cellsCut, 4);

    const QJsonValue sheet = readSheets(path)[0];
    const QList<QStringList> office = readFirstSheetWithLibreOffice(path);
    ASSERT_EQ(office.size(), 2);
    for (size_t column = 0; column < cases.size(); ++column) {
        SCOPED_TRACE(cases[column].header);
        const QString kept = QString::fromStdString(cases[column].kept);
        // QString::size counts UTF-16 units, the way Excel counts, so an emoji counts as two.
        EXPECT_LE(kept.size(), 32767);
        EXPECT_EQ(value(sheet, 1, int(column)).toString(), kept);
        EXPECT_EQ(office[1].value(int(column)), kept);
    }
}

TEST(WorkbookWriter, FailuresNameThePathAndTheReasonAndLeaveNoTrace)
{
    QTemporaryDir dir;

    // The system's reasons, each as the system words it.
    const QString missing = dir.filePath("falta/Exporta_Quorvi.xlsx");
    // Opening the same path with QFile first gives the system's own wording for the failure, which
    // the writer's message must contain.
    QFile inMissingDirectory(missing);
    ASSERT_FALSE(inMissingDirectory.open(QIODevice::WriteOnly));
    try {
        WorkbookWriter writer(missing, {"a"});
        ADD_FAILURE() << "no error for a missing directory";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(missing)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(inMissingDirectory.errorString())) << e.message().toStdString();
    }
    // A failed construction must leave nothing in the directory.
    EXPECT_TRUE(entries(dir.path()).isEmpty());

    // A target that cannot be replaced: the rename at the end fails.
    const QString blocked = dir.filePath("Exporta_Quorvi.xlsx");
    // A directory at the target path, holding a file, makes the final replace fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Exporta_Quorvi.xlsx"));
    QFile inside(blocked + "/dentro.txt");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.write("intacto");
    inside.close();
    const QString other = dir.filePath("outro");
    QFile(other).open(QIODevice::WriteOnly);
    // platform::replaceFile returns an empty text on success. Trying it with a scratch file gets
    // the exact refusal the writer's message must contain. The scratch file is removed afterwards,
    // so the directory check sees only the target.
    const QString refusal = platform::replaceFile(other, blocked);
    ASSERT_FALSE(refusal.isEmpty());
    QFile::remove(other);
    try {
        writeWorkbook(blocked, {"a"}, {{"1"}, {"2"}});
        ADD_FAILURE() << "no error for a target that is a directory";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(blocked)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(refusal)) << e.message().toStdString();
    }
    // After the failure the directory, its file and that file's content are as they were.
    EXPECT_EQ(entries(dir.path()), QStringList{"Exporta_Quorvi.xlsx"});
    EXPECT_EQ(entries(blocked), QStringList{"dentro.txt"});
    EXPECT_EQ(contentOf(blocked + "/dentro.txt"), "intacto");
}

TEST(WorkbookWriter, ASecondWorkbookReplacesTheFirstAndAnAbandonedOrStoppedOneChangesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Exporta_Quorvi.xlsx");
    writeWorkbook(path, {"a"}, {{"primeiro"}});
    writeWorkbook(path, {"a"}, {{"segundo"}});
    EXPECT_EQ(value(readSheets(path)[0], 1, 0).toString(), "segundo");

    // The bytes of the finished second workbook, which none of the later writers may change.
    const QByteArray finished = contentOf(path);
    // Linux drops an open scratch file's name at once; Windows keeps it until the file is
    // closed, so there the directory at the end shows any file left open.
    const bool namesGoWhileOpen = QSysInfo::kernelType() == "linux";
    // This process's open descriptors, counted on Linux, are compared with the count at the end.
    const qsizetype openFiles = entries("/proc/self/fd").size();
    enum class Way { Abandoned, Destroyed, StoppedWhileClosing };
    for (const Way way : {Way::Abandoned, Way::Destroyed, Way::StoppedWhileClosing}) {
        // With two rows per sheet, the five rows below force sheet changes before the writer is
        // left unfinished.
        WorkbookWriter writer(path, {"a"}, {.maxDataRowsPerSheet = 2});
        for (int i = 0; i < 5; ++i) {
            writer.writeText(0, "abandonado");
            writer.endRow();
        }
        if (namesGoWhileOpen) {
            EXPECT_EQ(entries(dir.path()).size(), 3) << "the target, one temporary file and the lock";
        }
        // Abandoned calls abandon, Destroyed only lets the writer go out of scope, and
        // StoppedWhileClosing asks close to stop with a token that is already stopped, which must
        // throw Error. In every way the writer is destroyed at the end of the loop body.
        if (way == Way::Abandoned)
            writer.abandon();
        if (way == Way::StoppedWhileClosing) {
            std::stop_source stop;
            stop.request_stop();
            EXPECT_THROW(writer.close(stop.get_token()), Error);
        }
    }
    // The target keeps its earlier bytes, no scratch or lock file remains, and on Linux no
    // descriptor stays open.
    EXPECT_EQ(contentOf(path), finished);
    EXPECT_EQ(entries(dir.path()), QStringList{"Exporta_Quorvi.xlsx"});
    if (namesGoWhileOpen) {
        EXPECT_EQ(entries("/proc/self/fd").size(), openFiles) << "scratch files left open";
    }
}
