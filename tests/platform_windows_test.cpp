/*
 * Checks the Windows side of the platform and script-file helpers against real system calls:
 * replacing one file with another, flushing a file to disk, a coarse monotonic clock, the ANSI
 * code page conversions, and writing standard error to a redirected handle. Failures are compared
 * with the system's own message for the same code, fetched by windowsText, so the checks hold in
 * whatever language Windows uses. Files gives each replace or flush test a fresh temporary
 * directory with a target and a source of known contents.
 */
#include "foundation/Error.h"
#include "foundation/Platform.h"
#include "foundation/ScriptFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <windows.h>

using namespace planivo;

namespace {

// The file closes when QFile goes out of scope, so the bytes are on disk before a later step reads
// them.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // Returns a marker instead of empty bytes for a file that cannot be opened, so a failed check
    // shows that cause.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

QString windowsText(DWORD code)
{
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // buffer, hence the cast of that pointer's address. LocalFree releases it afterwards.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // trimmed drops the line break that system messages end with, so the text can equal the reason
    // a helper returns.
    const QString text = QString::fromWCharArray(buffer).trimmed();
    LocalFree(buffer);
    return text;
}

struct Files {
    // Declared first, because members are initialised in declaration order: the directory must
    // exist before the two paths below are built from it.
    QTemporaryDir dir;
    QString target = dir.filePath(QStringLiteral("Exporta_Quorvi.xlsx"));
    QString source = dir.filePath(QStringLiteral(".Exporta_Quorvi.xlsx.1234abcd"));

    Files()
    {
        // The distinct contents show afterwards which file ended up where.
        writeFile(target, "previous");
        writeFile(source, "new");
    }
};

} // namespace

TEST(PlatformWindows, ReplaceFilePutsTheNewFileInPlace)
{
    Files files;
    // An empty reason means success.
    EXPECT_EQ(platform::replaceFile(files.source, files.target), QString());
    EXPECT_EQ(readFile(files.target), "new");
    EXPECT_FALSE(QFile::exists(files.source));
}

// A spreadsheet program holds the workbook it shows open without sharing deletion.
TEST(PlatformWindows, ReplaceFileKeepsATargetHeldOpenAndGivesTheSystemsReason)
{
    Files files;
    const QString native = QDir::toNativeSeparators(files.target);
    // Shares read and write but not delete, so the replace cannot remove or rename the target
    // while this handle stays open.
    const HANDLE held = CreateFileW(reinterpret_cast<const wchar_t*>(native.utf16()), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const QString reason = platform::replaceFile(files.source, files.target);
    // Released right after the call, so the directory can be removed when files is destroyed.
    CloseHandle(held);

    // Either code may come back, so both texts are accepted.
    EXPECT_TRUE(reason == windowsText(ERROR_SHARING_VIOLATION) || reason == windowsText(ERROR_ACCESS_DENIED))
        << reason.toStdString();
    // A failed replace leaves both files as they were.
    EXPECT_EQ(readFile(files.target), "previous");
    EXPECT_EQ(readFile(files.source), "new");
}

// Qt's own error text reads small Windows codes as C library numbers (2 as "No such file
// or directory"); the reason must be the system's text for the system's code.
TEST(PlatformWindows, FlushReportsAMissingFileInTheSystemsWords)
{
    Files files;
    EXPECT_EQ(platform::flushFileToDisk(files.target), QString());
    EXPECT_EQ(platform::flushFileToDisk(files.dir.filePath(QStringLiteral("missing.xlsx"))),
              windowsText(ERROR_FILE_NOT_FOUND));
}

TEST(PlatformWindows, MonotonicClockAdvances)
{
    const qint64 start = platform::coarseMonotonicNanoseconds();
    Sleep(50);
    const qint64 elapsed = platform::coarseMonotonicNanoseconds() - start;
    // The 30 ms lower bound leaves room for a coarse clock's ticks below the 50 ms sleep. The
    // upper bound only catches a clock that is wrong by far.
    EXPECT_GE(elapsed, 30'000'000);
    EXPECT_LT(elapsed, 5'000'000'000);
}

// Messages name a file as Windows writes its path, whatever form it was given in.
TEST(PlatformWindows, AScriptFileThatCannotBeReadIsNamedWithBackslashes)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("nao_existe.sql"));
    // The temporary path uses forward slashes, so the message must have turned them into
    // backslashes.
    ASSERT_TRUE(missing.contains(u'/'));
    try {
        readScriptFile(missing);
        // Reached only when no Error was thrown.
        ADD_FAILURE() << "read";
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().startsWith("Cannot open file \"" + QDir::toNativeSeparators(missing) + "\". "))
            << error.message().toStdString();
    }
}

// Under Wine, as on a Brazilian Windows, the ANSI code page is 1252.
TEST(PlatformWindows, TheAnsiCodePageNamesWhatItLacks)
{
    // The name is built from the active code page number, so this check holds on any system.
    EXPECT_EQ(platform::ansiCodePageName(), QStringLiteral("Windows-%1").arg(GetACP()));
    if (GetACP() != 1252)
        GTEST_SKIP() << "ANSI code page " << GetACP();
    const QString text = QString::fromUtf8("€ – “São” ");
    // -1 means every character has a byte in the code page.
    EXPECT_EQ(platform::firstMissingFromAnsiCodePage(text), -1);
    EXPECT_EQ(platform::toAnsiCodePage(text), QByteArray("\x80 \x96 \x93S\xe3o\x94 "));
    // "Ārvore" starts right after text, so the first missing character is at index text.size().
    EXPECT_EQ(platform::firstMissingFromAnsiCodePage(text + QString::fromUtf8("Ārvore")), text.size());
    // The emoji starts at index 3, right after "ok ".
    EXPECT_EQ(platform::firstMissingFromAnsiCodePage(QString::fromUtf8("ok 😀")), 3);
    std::string utf8 = "x";
    // The 8 bytes passed are the whole string. The call appends to utf8 and keeps its leading "x".
    platform::appendAnsiCodePageAsUtf8("ok \x80 S\xe3o", 8, utf8);
    EXPECT_EQ(utf8, "xok € São");
}

// Standard error sent to a file (a scheduled task's log) is not a console, and takes the
// text as UTF-8.
TEST(PlatformWindows, StandardErrorToAFileGetsUtf8)
{
    QTemporaryDir dir;
    const QString path = QDir::toNativeSeparators(dir.filePath(QStringLiteral("log.txt")));
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const HANDLE original = GetStdHandle(STD_ERROR_HANDLE);
    // Points the process's standard error at the file for the two calls below. The original is
    // restored before the file handle is closed.
    SetStdHandle(STD_ERROR_HANDLE, file);
    const bool terminal = platform::isTerminal(platform::StandardStream::Error);
    platform::writeStandard(platform::StandardStream::Error, QString::fromUtf8("Sem conexão: ação\n"));
    SetStdHandle(STD_ERROR_HANDLE, original);
    CloseHandle(file);

    EXPECT_FALSE(terminal);
    // The file holds the UTF-8 bytes for ã and ç, not code page bytes.
    EXPECT_EQ(readFile(path), QByteArray("Sem conex\xc3\xa3o: a\xc3\xa7\xc3\xa3o\n"));
}
