#pragma once

#include <QObject>
#include <QTcpServer>

// Stands between the program and the test server on a loopback port of its own, as a
// network would: it can hold every reply (and every request) for a while, as a server
// far away does, or go silent, as a server or a network that stops answering. It runs
// on the test's thread; the program's waits pass through the event loop, so it is served
// meanwhile.
class Relay : public QObject {
public:
    // Relays to the test server.
    Relay();
    explicit Relay(int upstreamPort);

    int port() const { return m_server.serverPort(); }
    // Each chunk the server sends reaches the program this much later (order kept).
    void setReplyDelay(int ms) { m_replyDelayMs = ms; }
    // Each chunk the program sends reaches the server this much later.
    void setRequestDelay(int ms) { m_requestDelayMs = ms; }
    // On the connections accepted from now on, each chunk the program sends reaches the
    // server this much later again: a cancel request, which comes on a connection of its
    // own, can be made slow while the connection in use is not.
    void setNewConnectionsRequestDelay(int ms) { m_newConnectionsRequestDelayMs = ms; }
    // A silent relay passes nothing on, either way, until told otherwise.
    void setSilent(bool silent) { m_silent = silent; }
    // Connections accepted so far (a cancel request comes on a connection of its own).
    int connectionsAccepted() const { return m_accepted; }

private:
    void accept();

    QTcpServer m_server;
    int m_upstreamPort;
    int m_replyDelayMs = 0;
    int m_requestDelayMs = 0;
    int m_newConnectionsRequestDelayMs = 0;
    bool m_silent = false;
    int m_accepted = 0;
};
