#include "data/ServerWait.h"

#include "data/Connection.h"
#include "foundation/Busy.h"
#include "foundation/Platform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <libpq-fe.h>
#include <algorithm>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace planivo {

namespace {

// How long a cancelled statement may take to end before the connection is given up.
constexpr std::chrono::seconds kCancelGrace{2};

// A request to stop the running statement, on its way to the server. PQcancel opens a
// connection of its own and blocks until the server has taken the request, so it runs on
// a thread of its own: a silent server must not freeze the window here either. The thread
// owns what it uses and may outlive the call that gave up on it.
class CancelRequest {
public:
    explicit CancelRequest(PGconn* conn)
    {
        PGcancel* cancel = PQgetCancel(conn);
        if (!cancel)
            return;
        std::promise<void> taken;
        m_taken = taken.get_future();
        std::thread([cancel, taken = std::move(taken)]() mutable {
            char reason[256];
            PQcancel(cancel, reason, int(sizeof reason));
            PQfreeCancel(cancel);
            taken.set_value();
        }).detach();
    }

    // Waits at most `ms` for the server to have taken the request (or refused it).
    bool takenWithin(int ms) const
    {
        return !m_taken.valid() || m_taken.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
    }

private:
    std::future<void> m_taken;
};

// The server's answer to a statement that the cancel request stopped.
bool stoppedByCancel(const PGresult* result)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return state && qstrcmp(state, "57014") == 0; // query_canceled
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

// How long a wait lasts between two passes through the event loop: the window repaints
// and Esc is seen within about this time while the server is silent.
constexpr int kSliceMs = 10;

// Passes through the event loop and waits in turns (`readyWithin` waits at most the time
// it is given and says whether what it waits for has come), until it has come, the
// deadline passes, or the database call has been cancelled more often than the caller has
// seen. The system's own socket wait, in short slices, behaves the same on every
// platform, where the event loop's socket notifiers do not.
WaitOutcome waitInSlices(const std::function<bool(int ms)>& readyWithin, QDeadlineTimer deadline, int cancelsSeen = 0)
{
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (databaseCallCancels() > cancelsSeen)
            return WaitOutcome::Cancelled;
        if (deadline.hasExpired())
            return WaitOutcome::TimedOut;
        const qint64 remaining = deadline.remainingTime();  // -1: forever
        if (readyWithin(remaining < 0 ? kSliceMs : int(std::min<qint64>(kSliceMs, remaining))))
            return WaitOutcome::Ready;
    }
}

// Waits at most the time it is given for the socket to have one of `events`.
std::function<bool(int ms)> socketEvent(int socket, int events)
{
    return [=](int ms) { return platform::waitForSocket(socket, events & SocketReadable, events & SocketWritable, ms); };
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
        switch (waitInSlices(socketEvent(PQsocket(conn), events), deadline)) {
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
    std::optional<CancelRequest> cancel;
    int cancelsSeen = 0;
    QDeadlineTimer deadline(QDeadlineTimer::Forever);
    // Waits until `readyWithin` says so; false once the call has to give up the connection.
    // The user's first cancel sends the cancel request and gives the server a grace time.
    const auto wait = [&](const std::function<bool(int ms)>& readyWithin) {
        const WaitOutcome outcome = waitInSlices(readyWithin, deadline, cancelsSeen);
        if (outcome == WaitOutcome::Cancelled && !cancel) {
            cancel.emplace(conn);
            cancelsSeen = databaseCallCancels();
            deadline = QDeadlineTimer(kCancelGrace);
            return true;
        }
        return outcome == WaitOutcome::Ready;
    };
    const int socket = PQsocket(conn);
    const auto waitForServer = [&](int events) {
        if (!wait(socketEvent(socket, events)))
            throw CancelledByUser(true);
    };

    for (;;) {
        const int flushed = PQflush(conn);
        if (flushed == 0)
            break;
        if (flushed < 0)
            return nullptr;
        waitForServer(SocketReadable | SocketWritable);
        if (!PQconsumeInput(conn))
            return nullptr;
    }
    std::unique_ptr<PGresult, decltype(&PQclear)> last(nullptr, &PQclear);
    for (;;) {
        while (PQisBusy(conn)) {
            waitForServer(SocketReadable);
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
    if (cancel) {
        // Arriving after this call, the cancel request would stop the next command instead.
        while (!cancel->takenWithin(0)) {
            if (!wait([&](int ms) { return cancel->takenWithin(ms); }))
                throw CancelledByUser(true);
        }
        if (stoppedByCancel(last.get()))
            throw CancelledByUser(false);
    }
    return last.release();
}

} // namespace planivo
