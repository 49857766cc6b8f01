#include "data/ServerWait.h"

#include "foundation/Busy.h"
#include "foundation/Platform.h"
#include "data/Connection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <libpq-fe.h>
#include <algorithm>
#include <memory>
#include <thread>

namespace planivo {

namespace {

// How long a cancelled statement may take to end before the connection is given up.
constexpr std::chrono::seconds kCancelGrace{2};

// Asks the server to stop the running statement. PQcancel opens a connection of its own
// and blocks until the server has taken the request, so it runs on a thread of its own:
// a silent server must not freeze the window here either.
void sendCancel(PGconn* conn)
{
    PGcancel* cancel = PQgetCancel(conn);
    if (!cancel)
        return;
    std::thread([cancel] {
        char reason[256];
        PQcancel(cancel, reason, int(sizeof reason));
        PQfreeCancel(cancel);
    }).detach();
}

// Where libpq's own connect_timeout would add its words to the text of the address being
// tried.
QString timeoutText(PGconn* conn, std::chrono::milliseconds limit)
{
    return connectionErrorText(conn)
        + QStringLiteral("o servidor não respondeu em %1 s: verifique o endereço, a rede e se o servidor "
                         "está ligado\n")
              .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
}

enum SocketEvent { SocketReadable = 1, SocketWritable = 2 };
enum class WaitOutcome { Ready, Cancelled, TimedOut };

// How long the socket is watched between two passes through the event loop: the window
// repaints and Esc is seen within about this time while the server is silent.
constexpr int kSliceMs = 10;

// Passes through the event loop and watches the socket in turns, until it has an event
// asked for, the deadline passes, or the database call has been cancelled more often than
// the caller has seen. The system's own socket wait, in short slices, behaves the same on
// every platform, where the event loop's socket notifiers do not.
WaitOutcome waitForSocket(int socket, int events, QDeadlineTimer deadline, int cancelsSeen = 0)
{
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (databaseCallCancels() > cancelsSeen)
            return WaitOutcome::Cancelled;
        if (deadline.hasExpired())
            return WaitOutcome::TimedOut;
        const qint64 remaining = deadline.remainingTime();  // -1: forever
        const int slice = remaining < 0 ? kSliceMs : int(std::min<qint64>(kSliceMs, remaining));
        if (platform::waitForSocket(socket, events & SocketReadable, events & SocketWritable, slice))
            return WaitOutcome::Ready;
    }
}

} // namespace

QString cancelledByUserText()
{
    return QStringLiteral("Operação cancelada pelo usuário.");
}

PGconn* connectWaiting(const QByteArray& conninfo, std::chrono::milliseconds limit)
{
    PGconn* conn = PQconnectStart(conninfo.constData());
    if (!conn)
        throw Error(QStringLiteral("Memória insuficiente para abrir a conexão"));
    if (PQstatus(conn) == CONNECTION_BAD)
        return conn;
    const QDeadlineTimer deadline = limit.count() > 0 ? QDeadlineTimer(limit) : QDeadlineTimer(QDeadlineTimer::Forever);
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED) {
        const int events = polling == PGRES_POLLING_READING ? SocketReadable : SocketWritable;
        // An attempt at another address has a socket of its own.
        switch (waitForSocket(PQsocket(conn), events, deadline)) {
        case WaitOutcome::Ready:
            polling = PQconnectPoll(conn);
            break;
        case WaitOutcome::Cancelled:
            PQfinish(conn);
            throw CancelledByUser(false);
        case WaitOutcome::TimedOut: {
            const QString message = timeoutText(conn, limit);
            PQfinish(conn);
            throw Error(message);
        }
        }
    }
    if (polling == PGRES_POLLING_OK)
        PQsetnonblocking(conn, 1);
    return conn;
}

PGresult* callWaiting(PGconn* conn, const std::function<int(PGconn*)>& send)
{
    if (databaseCallCancels() > 0)
        throw CancelledByUser(false); // a cancelled call sends nothing more
    if (!send(conn))
        return nullptr;
    int cancelsSeen = 0;
    QDeadlineTimer deadline(QDeadlineTimer::Forever);
    const int socket = PQsocket(conn);
    const auto wait = [&](int events) {
        switch (waitForSocket(socket, events, deadline, cancelsSeen)) {
        case WaitOutcome::Ready:
            return;
        case WaitOutcome::Cancelled:
            if (cancelsSeen == 0) {
                sendCancel(conn);
                cancelsSeen = databaseCallCancels();
                deadline = QDeadlineTimer(kCancelGrace);
                return;
            }
            break;
        case WaitOutcome::TimedOut:
            break;
        }
        throw CancelledByUser(true);
    };

    for (;;) {
        const int flushed = PQflush(conn);
        if (flushed == 0)
            break;
        if (flushed < 0)
            return nullptr;
        wait(SocketReadable | SocketWritable);
        if (!PQconsumeInput(conn))
            return nullptr;
    }
    std::unique_ptr<PGresult, decltype(&PQclear)> last(nullptr, &PQclear);
    for (;;) {
        while (PQisBusy(conn)) {
            wait(SocketReadable);
            if (!PQconsumeInput(conn))
                break; // the connection is gone: the next result says so
        }
        PGresult* result = PQgetResult(conn);
        if (!result)
            break;
        last.reset(result);
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH
            || PQstatus(conn) == CONNECTION_BAD)
            break;
    }
    if (cancelsSeen > 0)
        throw CancelledByUser(false);
    return last.release();
}

} // namespace planivo
