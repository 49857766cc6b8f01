#include "foundation/Platform.h"

#include "foundation/TextCodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace planivo::platform {

namespace {

QString systemReason(int errorNumber) { return qt_error_string(errorNumber); }

int descriptorOf(StandardStream stream) { return stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO; }

// A signal handler may do next to nothing: it writes a byte to this pipe, whose other end
// the event loop watches.
int g_terminationPipe[2] = {-1, -1};

void noteTermination(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_terminationPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

QString executableDirectory()
{
    QString dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

// Linux has no ANSI code page; Windows-1252 is what the program's users have there.
QString fromAnsiCodePage(const char* data, qsizetype size) { return text::fromCp1252(data, size); }

QByteArray toAnsiCodePage(const QString& s) { return text::toCp1252(s); }

void appendAnsiCodePageAsUtf8(const char* data, size_t size, std::string& out)
{
    text::appendCp1252AsUtf8(data, size, out);
}

qsizetype firstMissingFromAnsiCodePage(const QString& s) { return text::firstMissingFromCp1252(s); }

QString ansiCodePageName() { return QStringLiteral("Windows-1252"); }

qint64 coarseMonotonicNanoseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

QString flushFileToDisk(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return systemReason(errno);
    const int result = ::fsync(fd);
    const int errorNumber = errno;
    ::close(fd);
    return result == 0 ? QString() : systemReason(errorNumber);
}

QString replaceFile(const QString& source, const QString& target)
{
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
        return systemReason(errno);
    // The rename lasts through a power cut once the directory is on disk. Where a
    // directory cannot be synced, the new file is in place all the same.
    const QByteArray directory = QFile::encodeName(QFileInfo(target).absolutePath());
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return {};
}

void lowerCurrentThreadPriority()
{
    // On Linux a thread's nice value is its own: this leaves the other threads as they are.
    // At 10 the thread gets about a tenth of the window thread's share of a core that both
    // want; at 19 it would get next to nothing whenever any other program runs, and the
    // workbook's compression would wait for an idle machine.
    ::setpriority(PRIO_PROCESS, ::gettid(), 10);
}

bool waitForSocket(int socket, bool readable, bool writable, int timeoutMs)
{
    pollfd watched{socket, short((readable ? POLLIN : 0) | (writable ? POLLOUT : 0)), 0};
    const int ready = poll(&watched, 1, timeoutMs);
    return ready > 0 || (ready < 0 && errno != EINTR);
}

namespace {

// xdg-open's exit codes, as its manual gives them.
OpenFailure openFailure(int xdgOpenExitCode)
{
    switch (xdgOpenExitCode) {
    case 2:
        return {false, QStringLiteral("o arquivo não foi encontrado")};
    case 3:  // no program for the file's kind, nor any to fall back on
        return {true, {}};
    case 4:
        return {false, QStringLiteral("o programa associado a ele não conseguiu abri-lo")};
    default:
        return {false, QStringLiteral("o programa xdg-open terminou com o código %1").arg(xdgOpenExitCode)};
    }
}

} // namespace

// The desktop's launcher has no say over the program's window: it opens as the program's
// own settings say.
void openDocument(const QString& path, std::function<void(const OpenFailure&)> failed)
{
    auto* opener = new QProcess;
    QObject::connect(opener, &QProcess::finished, opener, [opener, failed](int exitCode, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit)
            failed({false, QStringLiteral("o programa xdg-open foi interrompido")});
        else if (exitCode != 0)
            failed(openFailure(exitCode));
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        failed({false, QStringLiteral("não foi possível executar o xdg-open: %1").arg(opener->errorString())});
        opener->deleteLater();
    });
    opener->start(QStringLiteral("xdg-open"), {path});
}

bool isTerminal(StandardStream stream)
{
    return ::isatty(descriptorOf(stream)) == 1;
}

void writeStandard(StandardStream stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const int fd = descriptorOf(stream);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return; // nobody reads it any more: nothing to be done about that
        done += written;
    }
}

void onTerminationRequest(std::function<void()> requested)
{
    // Without a pipe (no descriptor left) the signals go on ending the program at once.
    if (::pipe2(g_terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_terminationPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [requested = std::move(requested)] {
        char bytes[16];
        while (::read(g_terminationPipe[0], bytes, sizeof bytes) > 0) {
        }
        requested();
    });
    struct sigaction action {};
    action.sa_handler = noteTermination;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace planivo::platform
