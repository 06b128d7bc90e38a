#pragma once

#include <QByteArray>
#include <QTcpServer>

// A real HTTP peer on a free loopback port that gives every request the same answer, as a proxy in
// front of a restarting server does. Counts the requests it answered.
class CannedHttpPeer : public QObject {
    Q_OBJECT
  public:
    CannedHttpPeer(int status, QByteArray content_type, QByteArray body);

    int port() const { return _server.serverPort(); }
    int answered() const { return _answered; }

  private:
    void _on_connection();

    QTcpServer _server;
    QByteArray _response;
    int _answered = 0;
};
