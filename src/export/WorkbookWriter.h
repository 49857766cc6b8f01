#pragma once

#include "export/ExportTemporaries.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace planivo {

class RowCompressor;

struct WorkbookOptions {
    // Data rows per worksheet below its header row; further rows continue on a new
    // worksheet. The default fills a worksheet to Excel's last row.
    quint32 maxDataRowsPerSheet = 1048575;
};

struct WorkbookSummary {
    int sheets = 0;
    qint64 cellsCut = 0;  // values longer than a cell holds, written without their end
};

// Writes a workbook of texts, cell by cell and row by row, to a temporary file beside
// the target (ExportTemporaries); finish() renames it over the target, so an existing
// target is replaced only by a complete workbook. Every cell of the data worksheets,
// written or not, has the text format "@", and the header row leads each worksheet
// ("Planilha1", "Planilha2", ...). Failures throw planivo::Error and leave no temporary
// file where the directory allows its removal.
class WorkbookWriter {
public:
    WorkbookWriter(QString targetPath, std::vector<std::string> headers, WorkbookOptions options = {});
    ~WorkbookWriter();  // abandons an unfinished workbook
    WorkbookWriter(const WorkbookWriter&) = delete;
    WorkbookWriter& operator=(const WorkbookWriter&) = delete;

    // Cells of the current row; columns count from 0, below the number of headers.
    void writeText(int column, std::string_view utf8);
    void writeEmpty(int column);  // a NULL: no value, still text-formatted
    void endRow();

    // close() then commit().
    WorkbookSummary finish();
    // Completes the temporary file and makes it durable: the slow part (assembly and
    // compression), which touches nothing but this writer. A stop, from any thread, ends
    // the assembly within a block of the rows and fails the close.
    void close(std::stop_token stop = {});
    // Puts the closed temporary file in the target's place.
    WorkbookSummary commit();
    // Drops the workbook: the temporary file goes, the target stays as it was.
    void abandon() noexcept;

private:
    QByteArray createTemporary();
    void openWorkbook();
    void assemble(const std::stop_token& stop);
    void startSheet();
    void finishSheet();
    void beginCell(int column);
    void writeCell(int column, std::string_view utf8);
    void putTextInCell(int column, const char* utf8);
    void makeDurable();
    [[noreturn]] void fail(const QString& message);
    [[noreturn]] void failOnCell(int column, int code);
    [[noreturn]] void failInLibrary(const QString& operation, int code, int errorNumber = 0);
    [[noreturn]] void failWithReason(const QString& messageTemplate, const QString& reason);

    QString m_targetPath;
    ExportTemporaries m_temporaries;
    QByteArray m_nativeDirectory;  // where libxlsxwriter keeps its scratch files
    QByteArray m_nativeTemporary;  // empty once renamed or removed
    std::vector<std::string> m_headers;
    WorkbookOptions m_options;

    lxw_workbook* m_workbook = nullptr;
    lxw_format* m_textFormat = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    std::vector<lxw_worksheet*> m_sheets;
    std::vector<std::unique_ptr<RowCompressor>> m_sheetRows;  // one per worksheet
    quint32 m_row = 0;                 // worksheet row of the current row; 0 is the header
    std::vector<quint32> m_longest;    // per column of the current worksheet, in characters
    std::string m_cellBuffer;
    WorkbookSummary m_summary;
};

} // namespace planivo
