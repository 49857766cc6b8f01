#include "foundation/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>

namespace planivo::platform {

namespace {

const wchar_t* wide(const QString& s) { return reinterpret_cast<const wchar_t*>(s.utf16()); }

// The system's own text for an error code, in the user's language. Qt's qt_error_string
// reads small codes as errno values, which would misname several Windows errors.
QString systemReason(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString reason = length ? QString::fromWCharArray(buffer, int(length)).trimmed()
                            : QStringLiteral("erro %1 do sistema").arg(code);
    LocalFree(buffer);
    return reason;
}

QString lastReason() { return systemReason(GetLastError()); }

HANDLE handleOf(StandardStream stream)
{
    return GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

std::function<void()> g_terminationRequested;

// Runs on a thread of the system's. The request goes to the event loop's thread. After a
// close, log-off or shut-down event the system ends the process as soon as this returns:
// it does not return then, and the process ends when the program is done (or when the
// system's grace time runs out).
BOOL WINAPI noteTermination(DWORD event)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), g_terminationRequested, Qt::QueuedConnection);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

} // namespace

QString executableDirectory()
{
    QString dir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    if (!dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('\\');
    return dir;
}

// Qt's "System" converter is the ANSI code page on Windows (MultiByteToWideChar with
// CP_ACP), with the system's own look-alikes for characters the code page lacks.
QString fromAnsiCodePage(const char* data, qsizetype size)
{
    return QStringDecoder(QStringConverter::System).decode(QByteArrayView(data, size));
}

QByteArray toAnsiCodePage(const QString& s)
{
    return QStringEncoder(QStringConverter::System).encode(s);
}

void appendAnsiCodePageAsUtf8(const char* data, size_t size, std::string& out)
{
    // Most values are plain ASCII, the same bytes in every ANSI code page and in UTF-8.
    const size_t ascii = size_t(std::find_if(data, data + size, [](char c) { return c & 0x80; }) - data);
    out.append(data, ascii);
    if (ascii < size)
        out += fromAnsiCodePage(data + ascii, qsizetype(size - ascii)).toStdString();
}

qsizetype firstMissingFromAnsiCodePage(const QString& s)
{
    // UTF-8 as the ANSI code page (an option of Windows 10 and later) has every character.
    if (GetACP() == CP_UTF8)
        return -1;
    const auto lacks = [](QStringView part) {
        BOOL usedDefault = FALSE;
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, reinterpret_cast<const wchar_t*>(part.utf16()),
                            int(part.size()), nullptr, 0, nullptr, &usedDefault);
        return usedDefault != FALSE;
    };
    if (!lacks(s))
        return -1;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const bool pair = s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate();
        if (lacks(QStringView(s).sliced(i, pair ? 2 : 1)))
            return i;
        if (pair)
            ++i;
    }
    return -1;
}

QString ansiCodePageName()
{
    return QStringLiteral("Windows-%1").arg(GetACP());
}

qint64 coarseMonotonicNanoseconds()
{
    // Ticks every 10 to 16 ms and costs about as little as reading memory.
    return qint64(GetTickCount64()) * 1000000;
}

QString flushFileToDisk(const QString& path)
{
    const QString native = QDir::toNativeSeparators(path);
    // FlushFileBuffers needs a handle with write access.
    const HANDLE file = CreateFileW(wide(native), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lastReason();
    const bool flushed = FlushFileBuffers(file);
    const DWORD error = GetLastError();
    CloseHandle(file);
    return flushed ? QString() : systemReason(error);
}

QString replaceFile(const QString& source, const QString& target)
{
    // A target that another program holds open (a spreadsheet showing the last export)
    // fails here and stays as it was.
    const QString from = QDir::toNativeSeparators(source);
    const QString to = QDir::toNativeSeparators(target);
    if (!MoveFileExW(wide(from), wide(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return lastReason();
    return {};
}

void lowerCurrentThreadPriority()
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
}

bool waitForSocket(int socket, bool readable, bool writable, int timeoutMs)
{
    WSAPOLLFD watched{};
    watched.fd = SOCKET(socket);
    watched.events = short((readable ? POLLRDNORM : 0) | (writable ? POLLWRNORM : 0));
    return WSAPoll(&watched, 1, timeoutMs) != 0;
}

void openDocument(const QString& path, std::function<void(const OpenFailure&)> failed)
{
    const QString native = QDir::toNativeSeparators(path);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide(native), nullptr, nullptr, SW_SHOWMAXIMIZED));
    if (result > 32)
        return;
    const OpenFailure failure{result == SE_ERR_NOASSOC || result == SE_ERR_ASSOCINCOMPLETE, lastReason()};
    QMetaObject::invokeMethod(QCoreApplication::instance(), [failed, failure] { failed(failure); },
                              Qt::QueuedConnection);
}

bool isTerminal(StandardStream stream)
{
    DWORD mode = 0;
    return GetConsoleMode(handleOf(stream), &mode) != 0;
}

void writeStandard(StandardStream stream, const QString& text)
{
    const HANDLE handle = handleOf(stream);
    DWORD written = 0;
    if (isTerminal(stream)) {
        WriteConsoleW(handle, wide(text), DWORD(text.size()), &written, nullptr);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    WriteFile(handle, bytes.constData(), DWORD(bytes.size()), &written, nullptr);
}

void onTerminationRequest(std::function<void()> requested)
{
    g_terminationRequested = std::move(requested);
    SetConsoleCtrlHandler(noteTermination, TRUE);
}

} // namespace planivo::platform
