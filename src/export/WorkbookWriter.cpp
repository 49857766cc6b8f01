#include "export/WorkbookWriter.h"

#include "export/CellText.h"
#include "export/PackageSplice.h"
#include "export/RowCompressor.h"
#include "foundation/Error.h"
#include "foundation/Platform.h"

#include <QFile>
#include <QFileInfo>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace planivo {
namespace {

constexpr quint32 kSheetRows = LXW_ROW_MAX;  // header row included
constexpr double kMaxColumnWidth = 255;      // Excel's widest column, in characters
constexpr const char* kWholeSheet = "A1:XFD1048576";

QString sheetName(int number) { return QStringLiteral("Planilha%1").arg(number); }

// Roughly what fitting a column gives: its longest text plus a margin. A column
// without any text keeps Excel's default width.
double columnWidth(quint32 longest)
{
    return longest == 0 ? LXW_DEF_COL_WIDTH : std::min(kMaxColumnWidth, longest + 1.0);
}

} // namespace

WorkbookWriter::WorkbookWriter(QString targetPath, std::vector<std::string> headers, WorkbookOptions options)
    : m_targetPath(std::move(targetPath))
    , m_temporaries(m_targetPath)
    , m_nativeDirectory(QFile::encodeName(QFileInfo(m_targetPath).absolutePath()))
    , m_headers(std::move(headers))
    , m_options(options)
{
    if (options.maxDataRowsPerSheet < 1 || options.maxDataRowsPerSheet > kSheetRows - 1)
        throw std::invalid_argument("WorkbookWriter: maxDataRowsPerSheet out of range");
    if (m_headers.size() > LXW_COL_MAX)
        throw Error(QStringLiteral("A consulta tem %1 colunas; uma planilha comporta no máximo %2.")
                        .arg(m_headers.size())
                        .arg(LXW_COL_MAX));

    m_nativeTemporary = createTemporary();
    try {
        openWorkbook();
    } catch (...) {
        abandon();
        throw;
    }
}

QByteArray WorkbookWriter::createTemporary()
{
    try {
        return m_temporaries.create();
    } catch (const Error& error) {
        fail(error.message());
    }
}

void WorkbookWriter::openWorkbook()
{
    // libxlsxwriter's scratch files go to the same directory: they are unlinked as soon
    // as they are made, and a full disk then also fails the final write, which the
    // library reports, instead of silently truncating the data in another file system.
    lxw_workbook_options lxwOptions{};
    lxwOptions.constant_memory = LXW_TRUE;
    lxwOptions.tmpdir = m_nativeDirectory.data();
    m_workbook = workbook_new_opt(m_nativeTemporary.constData(), &lxwOptions);
    if (!m_workbook)  // its only failure is memory
        failInLibrary(QStringLiteral("criar a pasta de trabalho"), LXW_ERROR_MEMORY_MALLOC_FAILED);
    m_textFormat = workbook_add_format(m_workbook);
    if (!m_textFormat)
        failInLibrary(QStringLiteral("criar o formato de texto"), LXW_ERROR_MEMORY_MALLOC_FAILED);
    format_set_num_format(m_textFormat, "@");
    m_cellBuffer.reserve(256);
    startSheet();
}

WorkbookWriter::~WorkbookWriter()
{
    abandon();
}

void WorkbookWriter::writeText(int column, std::string_view utf8)
{
    beginCell(column);
    writeCell(column, utf8);
}

void WorkbookWriter::writeEmpty(int column)
{
    beginCell(column);
    if (const lxw_error code = worksheet_write_blank(m_sheet, m_row, lxw_col_t(column), m_textFormat))
        failOnCell(column, code);
}

void WorkbookWriter::endRow()
{
    if (!m_workbook)
        throw std::logic_error("WorkbookWriter: row ended after finish or abandon");
    ++m_row;
}

WorkbookSummary WorkbookWriter::finish()
{
    close();
    return commit();
}

void WorkbookWriter::close(std::stop_token stop)
{
    if (!m_workbook)
        throw std::logic_error("WorkbookWriter: closed twice or after abandon");
    finishSheet();
    // workbook_close frees the workbook whatever it returns. A file it cannot create or
    // write leaves the system's reason in errno, which the library's own text lacks.
    errno = 0;
    if (const lxw_error code = workbook_close(std::exchange(m_workbook, nullptr)))
        failInLibrary(QStringLiteral("fechar a pasta de trabalho"), code, errno);
    assemble(stop);
    makeDurable();
}

// libxlsxwriter's package has every worksheet without its rows; the final one, in a
// second temporary file, gets them from their compressors.
void WorkbookWriter::assemble(const std::stop_token& stop)
{
    const QByteArray assembled = createTemporary();
    std::vector<RowCompressor*> sheets;
    for (const auto& rows : m_sheetRows)
        sheets.push_back(rows.get());
    try {
        spliceRows(m_nativeTemporary, assembled, sheets, stop);
    } catch (const std::system_error& error) {
        failWithReason(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2"), qt_error_string(error.code().value()));
    }
    m_sheetRows.clear();
    QFile::remove(QFile::decodeName(m_nativeTemporary));
    m_nativeTemporary = assembled;
}

WorkbookSummary WorkbookWriter::commit()
{
    if (m_workbook || m_nativeTemporary.isEmpty())
        throw std::logic_error("WorkbookWriter: committed before close or after abandon");
    const QString reason = platform::replaceFile(QFile::decodeName(m_nativeTemporary), m_targetPath);
    if (!reason.isEmpty())
        failWithReason(QStringLiteral("Não foi possível substituir o arquivo \"%1\": %2"), reason);
    m_nativeTemporary.clear();
    return m_summary;
}

void WorkbookWriter::abandon() noexcept
{
    if (m_workbook) {
        // lxw_workbook_free leaves the library's own row scratch files open (empty here:
        // the rows go to the compressors); closing them leaves no descriptor behind.
        for (lxw_worksheet* sheet : m_sheets) {
            if (sheet->optimize_tmpfile) {
                std::fclose(sheet->optimize_tmpfile);
                sheet->optimize_tmpfile = nullptr;
            }
        }
        lxw_workbook_free(m_workbook);
        m_workbook = nullptr;
    }
    m_sheetRows.clear();
    m_temporaries.removeFiles();
    m_nativeTemporary.clear();
}

void WorkbookWriter::startSheet()
{
    const QString name = sheetName(++m_summary.sheets);
    m_sheet = workbook_add_worksheet(m_workbook, name.toUtf8().constData());
    if (!m_sheet)  // the name is valid, so only memory can fail
        failInLibrary(QStringLiteral("criar a planilha %1").arg(name), LXW_ERROR_MEMORY_MALLOC_FAILED);
    m_sheets.push_back(m_sheet);
    try {
        m_sheetRows.push_back(std::make_unique<RowCompressor>(m_temporaries));
    } catch (const std::system_error& error) {
        failWithReason(QStringLiteral("Falha ao gravar os dados temporários do arquivo \"%1\": %2"),
                       qt_error_string(error.code().value()));
    }
    // The rows go to the compressor; the library's own scratch file stays empty.
    m_sheet->file = m_sheetRows.back()->rows();
    if (const lxw_error code = worksheet_ignore_errors(m_sheet, LXW_IGNORE_NUMBER_STORED_AS_TEXT, kWholeSheet))
        failInLibrary(QStringLiteral("desligar o aviso de número armazenado como texto da planilha %1").arg(name),
                      code);
    m_longest.assign(m_headers.size(), 0);
    m_row = 0;
    for (size_t column = 0; column < m_headers.size(); ++column)
        writeCell(int(column), m_headers[column]);
    m_row = 1;
}

// Widths are known only once the rows are in; libxlsxwriter accepts them after the
// rows even in constant-memory mode. The columns past the data get the text format too,
// so that what a user types there later stays a text.
void WorkbookWriter::finishSheet()
{
    // The library keeps the last row until it sees the next one or assembles the sheet.
    lxw_worksheet_write_single_row(m_sheet);
    m_sheet->file = nullptr;
    try {
        m_sheetRows.back()->endRows();
    } catch (const std::system_error& error) {
        failWithReason(QStringLiteral("Falha ao gravar os dados temporários do arquivo \"%1\": %2"),
                       qt_error_string(error.code().value()));
    }
    const QString operation = QStringLiteral("ajustar as colunas da planilha %1").arg(sheetName(m_summary.sheets));
    // A formatted column counts for the library as used: the worksheet would declare
    // itself as wide as Excel allows, and readers that trust the declaration (openpyxl's
    // read-only mode, pandas) would read 16,384 cells a row. It declares the cells written.
    const lxw_col_t usedFirst = m_sheet->dim_colmin;
    const lxw_col_t usedLast = m_sheet->dim_colmax;
    const auto columns = lxw_col_t(m_headers.size());
    for (lxw_col_t column = 0; column < columns; ++column) {
        if (const lxw_error code =
                worksheet_set_column(m_sheet, column, column, columnWidth(m_longest[column]), m_textFormat))
            failInLibrary(operation, code);
    }
    if (columns < LXW_COL_MAX) {
        if (const lxw_error code =
                worksheet_set_column(m_sheet, columns, LXW_COL_MAX - 1, LXW_DEF_COL_WIDTH, m_textFormat))
            failInLibrary(operation, code);
    }
    m_sheet->dim_colmin = usedFirst;
    m_sheet->dim_colmax = usedLast;
}

void WorkbookWriter::beginCell(int column)
{
    if (!m_workbook)
        throw std::logic_error("WorkbookWriter: cell written after finish or abandon");
    if (column < 0 || size_t(column) >= m_headers.size())
        throw std::out_of_range("WorkbookWriter: column without a header");
    if (m_row > m_options.maxDataRowsPerSheet) {
        finishSheet();
        startSheet();
    }
}

void WorkbookWriter::writeCell(int column, std::string_view utf8)
{
    const CellText text = prepareCellText(utf8, m_cellBuffer);
    m_summary.cellsCut += text.cut;
    m_longest[column] = std::max(m_longest[column], text.length);
    const bool libraryTakesIt = text.points <= kMaxCellLength;  // the library counts to the same limit
    if (const lxw_error code = worksheet_write_string(m_sheet, m_row, lxw_col_t(column),
                                                      libraryTakesIt ? text.data : "_", m_textFormat))
        failOnCell(column, code);
    if (!libraryTakesIt)
        putTextInCell(column, text.data);
}

// libxlsxwriter refuses a text of more code points than a cell holds, and counts each
// escaped underscore as seven: a text that fits Excel's count but not the library's
// replaces the stand-in of the cell just written. In constant-memory mode that cell
// waits in the row's array until the row is written; the library frees its text with
// free() and escapes control characters as it does here.
void WorkbookWriter::putTextInCell(int column, const char* utf8)
{
    char* escaped = lxw_escape_control_characters(utf8);
    if (!escaped)
        failOnCell(column, LXW_ERROR_MEMORY_MALLOC_FAILED);
    lxw_cell* cell = m_sheet->array[column];
    std::free(cell->u.string);
    cell->u.string = escaped;
}

void WorkbookWriter::failOnCell(int column, int code)
{
    char cell[LXW_MAX_CELL_NAME_LENGTH];
    lxw_rowcol_to_cell(cell, m_row, lxw_col_t(column));
    failInLibrary(QStringLiteral("gravar a célula %1 da planilha %2").arg(cell, sheetName(m_summary.sheets)), code);
}

// The target is replaced only by a workbook that is on the disk, not just in the cache.
void WorkbookWriter::makeDurable()
{
    const QString reason = platform::flushFileToDisk(QFile::decodeName(m_nativeTemporary));
    if (!reason.isEmpty())
        failWithReason(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2"), reason);
}

void WorkbookWriter::fail(const QString& message)
{
    abandon();
    throw Error(message);
}

void WorkbookWriter::failInLibrary(const QString& operation, int code, int errorNumber)
{
    QString reason = QString::fromUtf8(lxw_strerror(lxw_error(code)));
    if (errorNumber != 0)
        reason += QStringLiteral(" (%1)").arg(qt_error_string(errorNumber));
    fail(QStringLiteral("Falha ao %1 no arquivo \"%2\": %3").arg(operation, m_targetPath, reason));
}

void WorkbookWriter::failWithReason(const QString& messageTemplate, const QString& reason)
{
    fail(messageTemplate.arg(m_targetPath, reason));
}

} // namespace planivo
