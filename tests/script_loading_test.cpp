/*
 * Drives the main window's script-loading button through WindowTest. load queues the file the user
 * will pick, or a cancel as nullopt, then clicks bt_carrega_sql. The tests then read back the memo
 * text, the group box caption, the period controls and the messages shown. file writes exact bytes
 * into a temporary directory, so each case controls the encoding precisely. Cases cover byte-order
 * marks, unmarked UTF-8 and Windows-1252, line breaks, the remembered dialog state, cancel, and
 * files refused before anything changes.
 */
#include "app/DataGrid.h"
#include "app/DatePicker.h"
#include "app/QueryMemo.h"
#include "app/UPrincipal.h"
#include "export/ExportJob.h"
#include "support/QtPrint.h"
#include "support/TestDatabase.h"
#include "support/WindowHarness.h"
#include "support/WorkbookReader.h"

#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <sys/resource.h>

using namespace planivo;

namespace {

class ScriptLoadingTest : public WindowTest {
protected:
    // Writes the bytes unchanged. A failed open is recorded, but the path is still returned so the
    // case goes on. The file is closed when f leaves scope, before load reads it.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    void load(std::optional<QString> path)
    {
        user.willChooseFile(std::move(path));
        w->bt_carrega_sql->click();
    }

    // True only when both calendars and the company button are all enabled.
    bool periodEnabled() const
    {
        return w->calendar_ini->isEnabled() && w->calendar_fim->isEnabled() && w->bt_selec_empresa->isEnabled();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ScriptLoadingTest, EncodingsAndLineBreaks)
{
    struct Case { const char* name; QByteArray bytes; QString text; };
    const QString accented = QString::fromUtf8("select 'ação'");
    // Builds UTF-16LE by hand: the mark, then each code unit low byte first. The little-endian
    // file includes CR LF, and the big-endian one does not, matching the expected texts.
    QByteArray utf16le("\xFF\xFE", 2);
    for (QChar c : accented + "\r\n")
        utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    QByteArray utf16be("\xFE\xFF", 2);
    for (QChar c : accented)
        utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    // Each lone LF or lone CR becomes CR LF, so the UTF-8 file's final LF comes back as CR LF.
    // Bytes that are not valid UTF-8 make the whole file read as Windows-1252. Even a valid UTF-8
    // pair in such a file then becomes two characters. An empty file empties the memo.
    const Case cases[] = {
        {"utf8_bom.sql", "\xEF\xBB\xBF" + accented.toUtf8() + "\n", accented + "\r\n"},
        {"utf16le.sql", utf16le, accented + "\r\n"},
        {"utf16be.sql", utf16be, accented},
        {"ansi.sql", "select '\xE7\xE3o \x80'", QString::fromUtf8("select 'ção €'")},
        {"utf8_without_mark.txt", "\xC3\xA7\xE2\x82\xAC", QString::fromUtf8("ç€")},
        {"utf8_and_cp1252.txt", "\xC3\xA7 \xE7", QString::fromUtf8("Ã§ ç")},
        {"lone_lf.sql", "select 1\nfrom t\rwhere x\r\n", "select 1\r\nfrom t\r\nwhere x\r\n"},
        {"empty.sql", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Presetting the memo shows that each load replaces it, even with empty text.
        setQueryText("texto anterior");
        const QString path = file(c.name, c.bytes);
        load(path);
        EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join('|').toStdString();
        EXPECT_EQ(w->memo_consulta->text(), c.text);
        // A successful load captions the frame with the file's path.
        EXPECT_EQ(w->GroupBox2->title(), path);
    }
}

// Files without a byte-order mark, as editors save them in UTF-8 or in Windows-1252: the
// query reaches the server as it was written and finds what it names.
TEST_F(ScriptLoadingTest, FilesWithoutAMarkReachTheServerAsWritten)
{
    // Only the correctly spelled row matches. The second row is what UTF-8 read one byte per
    // character would give, so a wrong decoding finds it or nothing.
    testdb::exec(QString::fromUtf8("drop table if exists cidades; create table cidades (nome text);"
                                   "insert into cidades values ('São Paulo'), ('SÃ£o Paulo'), ('Sao Paulo')"));
    connectToServer();
    const QString query = QString::fromUtf8("select nome from cidades where nome = 'São Paulo'");
    struct Case { const char* name; QByteArray bytes; };
    // For these characters, the Latin-1 bytes equal the Windows-1252 form.
    const Case cases[] = {{"utf8.sql", query.toUtf8()}, {"windows1252.sql", query.toLatin1()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(file(c.name, c.bytes));
        w->bt_consultar->click();
        EXPECT_TRUE(user.texts().isEmpty()) << user.texts().join('|').toStdString();
        ASSERT_EQ(w->q_consulta.rowCount(), 1);
        EXPECT_EQ(w->q_consulta.valueText(0), QString::fromUtf8("São Paulo"));
    }
}

TEST_F(ScriptLoadingTest, TheDialogRemembersTheLastConfirmedFile)
{
    // The first dialog offers SQL, then TXT, selects the first filter, and has no file name.
    load(std::nullopt);
    EXPECT_EQ(user.lastDialog().filters, (QStringList{"SQL (*.sql)", "TXT (*.txt)"}));
    EXPECT_EQ(user.lastDialog().filterIndex, 0);
    EXPECT_EQ(user.lastDialog().fileName, "");

    const QString first = file("primeiro.sql", "select 1");
    load(first);
    // The cancel after a confirmed file reopens the dialog on that file and leaves its caption and
    // text.
    load(std::nullopt);
    EXPECT_EQ(user.lastDialog().fileName, first);
    EXPECT_EQ(w->GroupBox2->title(), first);
    EXPECT_EQ(w->memo_consulta->text(), "select 1");
}

// A cancelled dialog still captions the frame with the dialog's file name (none yet) and
// opens the period and the company, but the query, its preview and the export stay.
TEST_F(ScriptLoadingTest, CancelAtFirstUseEmptiesTheCaptionAndKeepsTheQuery)
{
    connectToServer();
    setQueryText("select g from generate_series(1, 3) g");
    // Running a query disables the period and company controls, as the assertion requires.
    w->bt_consultar->click();
    ASSERT_FALSE(periodEnabled());

    load(std::nullopt);
    EXPECT_EQ(w->GroupBox2->title(), "");
    EXPECT_EQ(w->memo_consulta->text(), "select g from generate_series(1, 3) g");
    EXPECT_TRUE(periodEnabled());
    EXPECT_EQ(w->DBGrid1->model()->rowCount(), 3);
    ASSERT_TRUE(w->bt_exportar->isEnabled());

    exportAndWait();
    EXPECT_EQ(user.texts(), QStringList{"Arquivo criado com sucesso!"});
    const QJsonArray sheets = readSheets(exportPath());
    // One header row plus the three data rows, and the last data row's first cell is 3.
    ASSERT_EQ(rowsOf(sheets[0]).size(), 4);
    EXPECT_EQ(cellOf(sheets[0], 3, 0)["value"].toString(), "3");
}

TEST_F(ScriptLoadingTest, UnreadableOversizedOrNulFilesStopBeforeTheControlsChange)
{
    const QString missing = dir.filePath("nao_existe.sql");
    // One byte over capacity. The UTF-16 file holds capacity plus one code units after its
    // two-byte mark.
    const QString huge = file("grande.sql", QByteArray(kMemoCapacity + 1, 'x'));
    QByteArray utf16(2 * (kMemoCapacity + 1) + 2, 'x');
    utf16[0] = '\xFF';
    utf16[1] = '\xFE';
    const QString hugeUtf16 = file("grande16.sql", utf16);
    // A gigabyte, sparse on disk: reading it would show in the process's memory.
    const QString gigabyte = file("giga.sql", {});
    // Resizing an empty file to 1 GiB leaves it sparse. The peak-memory check below shows the file
    // is not read whole.
    ASSERT_TRUE(QFile::resize(gigabyte, qint64(1) << 30));
    // The NUL is the ninth byte, and the message counts from 1. In the UTF-8 file it is the
    // eleventh character after the mark, since the accented letter's two bytes count once.
    const QString nulAnsi = file("nulo.sql", QByteArray("select 1\0 drop table t", 22));
    const QString nulUtf8 = file("nulo8.sql", QByteArray("\xEF\xBB\xBFselect '\xC3\xA7'\0", 15));
    struct Case { QString path; QString message; };
    const Case cases[] = {
        {missing, "Cannot open file \"" + missing + "\". No such file or directory"},
        {dir.path(), "Cannot open file \"" + dir.path() + "\". "},
        {huge, "Text exceeds memo capacity."},
        {hugeUtf16, "Text exceeds memo capacity."},
        {gigabyte, "Text exceeds memo capacity."},
        {nulAnsi, QString::fromUtf8("O arquivo \"%1\" tem um caractere nulo (posição 9) e não pode ser uma consulta.").arg(nulAnsi)},
        {nulUtf8, QString::fromUtf8("O arquivo \"%1\" tem um caractere nulo (posição 11) e não pode ser uma consulta.").arg(nulUtf8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        user.clear();
        setQueryText("texto anterior");
        // Disabling a calendar beforehand shows that a refused file leaves the controls as they
        // were.
        w->calendar_ini->setEnabled(false);
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        load(c.path);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        // ru_maxrss is the peak resident size. Growth must stay under 256 * 1024 KiB, far below
        // the gigabyte file.
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "KiB more at the peak";
        ASSERT_EQ(user.messages().size(), 1u);
        EXPECT_TRUE(user.messages()[0].text.startsWith(c.message)) << user.messages()[0].text.toStdString();
        EXPECT_EQ(w->memo_consulta->text(), "texto anterior");
        EXPECT_EQ(w->GroupBox2->title(), "Script");
        EXPECT_FALSE(w->calendar_ini->isEnabled());
    }
    // The dialog took the name anyway: a later cancel shows it.
    load(std::nullopt);
    EXPECT_EQ(w->GroupBox2->title(), nulUtf8);
}
