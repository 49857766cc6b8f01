#pragma once

#include "foundation/Error.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>

struct pg_conn;
typedef struct pg_conn PGconn;
struct pg_result;
typedef struct pg_result PGresult;

namespace planivo {

// Waiting for the server without freezing the program: every wait runs the event loop
// until the connection's socket is ready, so the windows go on repainting. What input
// reaches them meanwhile is the user interface's business (Busy.h); a cancel from it ends
// the wait.

// The failure of every database call that the user cancelled.
QString cancelledByUserText();

class CancelledByUser : public Error {
public:
    // connectionLost: the server did not answer the cancel in time, so the connection
    // is in an unknown state and has to be closed.
    explicit CancelledByUser(bool connectionLost) : Error(cancelledByUserText()), m_connectionLost(connectionLost) {}
    bool connectionLost() const { return m_connectionLost; }

private:
    bool m_connectionLost;
};

// Connects through libpq's non-blocking calls. An attempt that has not finished after
// `limit` (none when zero) fails with libpq's text of the address being tried and our
// words on what to check; a cancel abandons it (CancelledByUser). Otherwise returns the
// handle, connected or not, for the caller to judge by PQstatus.
PGconn* connectWaiting(const QByteArray& conninfo, std::chrono::milliseconds limit);

// Sends one command through `send` (a PQsend... call) and waits for its results. Returns
// the last result, as PQexec does, or null with the reason in the connection's error
// text. A cancel asks the server to stop (PQcancel), and fails with CancelledByUser only
// when the server did stop the command: one that ended all the same stands. Either way
// the call returns only once the server has taken the cancel request, which would
// otherwise stop the next command. When the server does not answer, or does not take the
// request, within a grace time, or the user cancels again, the call gives up on the
// connection.
PGresult* callWaiting(PGconn* conn, const std::function<int(PGconn*)>& send);

} // namespace planivo
