/*
 * Relays loopback TCP connections. Each accepted client socket gets an upstream socket to the
 * given port and two Pipe objects, one per direction. A Pipe queues each read chunk with a due
 * time and writes the chunks in order once due. The Pipes read the Relay's delay and silence
 * fields by reference, so setter calls affect chunks read afterwards. Silence discards bytes as
 * they are read instead of holding them back.
 */
#include "support/Relay.h"

#include "support/TestDatabase.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>

namespace {

// One direction of a relayed connection: chunks wait until they are due, in order, and
// the far side is closed once everything read from a closed near side has been passed on.
// The delay is the relay's, which may change meanwhile, plus one of this connection's own.
class Pipe : public QObject {
public:
    Pipe(QTcpSocket* from, QTcpSocket* to, const int& delayMs, int ownDelayMs, const bool& silent)
        : QObject(from), m_from(from), m_to(to), m_delayMs(delayMs), m_ownDelayMs(ownDelayMs), m_silent(silent)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &Pipe::passDue);
        connect(from, &QTcpSocket::readyRead, this, &Pipe::read);
        connect(from, &QTcpSocket::disconnected, this, [this] {
            m_fromClosed = true;
            passDue();
        });
    }

private:
    void read()
    {
        const QByteArray bytes = m_from->readAll();
        if (m_silent)
            return;
        // The due time is fixed when the chunk is read, so a later change of delay does not move
        // chunks already queued.
        m_queue.push_back({QDeadlineTimer(m_delayMs + m_ownDelayMs, Qt::PreciseTimer), bytes});
        passDue();
    }

    void passDue()
    {
        while (!m_queue.empty() && m_queue.front().due.hasExpired()) {
            m_to->write(m_queue.front().bytes);
            m_queue.pop_front();
        }
        if (!m_queue.empty())
            m_timer.start(int(std::max<qint64>(1, m_queue.front().due.remainingTime())));
        else if (m_fromClosed)
            m_to->disconnectFromHost();
    }

    struct Chunk {
        QDeadlineTimer due;
        QByteArray bytes;
    };
    QTcpSocket* m_from;
    QTcpSocket* m_to;
    const int& m_delayMs;
    const int m_ownDelayMs;
    const bool& m_silent;
    std::deque<Chunk> m_queue;
    QTimer m_timer;
    bool m_fromClosed = false;
};

} // namespace

Relay::Relay() : Relay(testdb::port()) {}

Relay::Relay(int upstreamPort) : m_upstreamPort(upstreamPort)
{
    EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
    connect(&m_server, &QTcpServer::newConnection, this, &Relay::accept);
}

void Relay::accept()
{
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        ++m_accepted;
        // The upstream socket is a child of the client socket, and each Pipe is a child of the
        // socket it reads. Deleting the client on disconnect therefore frees the whole connection.
        auto* upstream = new QTcpSocket(client);
        upstream->connectToHost(QHostAddress::LocalHost, quint16(m_upstreamPort));
        // The extra request delay is copied now, at accept time. The other delays and silence stay
        // bound by reference and are followed live.
        new Pipe(client, upstream, m_requestDelayMs, m_newConnectionsRequestDelayMs, m_silent);
        new Pipe(upstream, client, m_replyDelayMs, 0, m_silent);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }
}
