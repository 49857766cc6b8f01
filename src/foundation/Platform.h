#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <string>

// What the program takes from the operating system, one implementation per platform
// (PlatformLinux.cpp, PlatformWindows.cpp); everything else is the same everywhere.
namespace planivo::platform {

// The directory of the running executable, where Config.ini and the workbook live, in the
// system's own spelling and ending with its separator.
QString executableDirectory();

// The system's 8-bit (ANSI) code page, which the settings value, script files without a
// byte-order mark and bytea values pass through: on Windows the code page for non-Unicode
// programs, elsewhere Windows-1252. Characters it lacks become a look-alike or '?'.
QString fromAnsiCodePage(const char* data, qsizetype size);
inline QString fromAnsiCodePage(const QByteArray& bytes) { return fromAnsiCodePage(bytes.constData(), bytes.size()); }
QByteArray toAnsiCodePage(const QString& s);
// Appends the UTF-8 form of bytes in the ANSI code page.
void appendAnsiCodePageAsUtf8(const char* data, size_t size, std::string& out);
// The position of the first character of `s` that the code page has no bytes for (no
// look-alike counts), or -1 when it has them all.
qsizetype firstMissingFromAnsiCodePage(const QString& s);
// The code page's name for the user ("Windows-1252").
QString ansiCodePageName();

// A monotonic clock cheap enough to read every few cells; it may tick in steps of a few
// milliseconds.
qint64 coarseMonotonicNanoseconds();

// Makes a written, closed file durable on the disk, not just in the system's cache.
// Returns the system's reason on failure, an empty text on success.
QString flushFileToDisk(const QString& path);

// Puts `source` in the place of `target` in one step: a reader sees the old file or the
// new one, never neither. The change is durable where the system allows. Returns the
// system's reason on failure (the target is then unchanged), an empty text on success.
QString replaceFile(const QString& source, const QString& target);

// Lowers the calling thread below the window thread's priority, so that background work
// leaves the core to the window when both want it.
void lowerCurrentThreadPriority();

// Waits at most `timeoutMs` for a socket to become readable or writable, as asked; true
// when it is, or when the socket failed (the next read or write then says why).
bool waitForSocket(int socket, bool readable, bool writable, int timeoutMs);

// Why the desktop opened nothing.
struct OpenFailure {
    bool noProgram = false;  // no program is registered for the file's kind
    QString reason;          // otherwise, in the user's words
};

// Asks the desktop to open the file with the program registered for it, in a maximised
// window where the system takes that wish (Windows). When nothing could be opened,
// `failed` is called later on the calling thread.
void openDocument(const QString& path, std::function<void(const OpenFailure&)> failed);

// The program's standard output and standard error, for a program without a window.
enum class StandardStream { Output, Error };

// True when the stream is a terminal (on Windows a console), not a file or a pipe.
bool isTerminal(StandardStream stream);

// Writes the text as it is: to a Windows console as characters, else as UTF-8.
void writeStandard(StandardStream stream, const QString& text);

// From now on, when the user or the system asks the program to end (Ctrl+C, a
// termination signal; on Windows the console's Ctrl+C, Ctrl+Break, close, log-off and
// shut-down events), `requested` is called on the event loop's thread at its next pass,
// and the program ends in its own time rather than at once. Call it once, after the
// application object exists.
void onTerminationRequest(std::function<void()> requested);

} // namespace planivo::platform
