/*
 * Answers HTTP requests with one response put together in the constructor. Each connection gathers
 * its bytes until is_complete finds a whole request, then counts it, writes the response and
 * closes.
 */
#include "canned_http_peer.h"

#include <QTcpSocket>

namespace {

// Whether the bytes hold a whole request: the head and as much body as Content-Length names.
bool is_complete(const QByteArray& request) {
    const qsizetype head_end = request.indexOf("\r\n\r\n");
    if (head_end < 0) {
        return false;
    }
    qsizetype body_length = 0;
    for (const QByteArray& line : request.left(head_end).split('\n')) {
        if (line.trimmed().toLower().startsWith("content-length:")) {
            body_length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    // The 4 is the blank line's "\r\n\r\n". With head_end 50 and a Content-Length of 10, 64 bytes
    // are needed; without that header, 54.
    return request.size() >= head_end + 4 + body_length;
}

}  // namespace

CannedHttpPeer::CannedHttpPeer(int status, QByteArray content_type, QByteArray body) {
    _response = "HTTP/1.1 " + QByteArray::number(status) + " Canned\r\nContent-Type: " + content_type +
                "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
                body;
    // Port 0 lets the system choose a free port, which port() then reports.
    _server.listen(QHostAddress::LocalHost, 0);
    connect(&_server, &QTcpServer::newConnection, this, &CannedHttpPeer::_on_connection);
}

void CannedHttpPeer::_on_connection() {
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The lambda owns its buffer, so a request split over several reads is pieced together and
        // connections do not mix.
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request = QByteArray()]() mutable {
            request += socket->readAll();
            if (is_complete(request)) {
                ++_answered;
                socket->write(_response);
                // Closes once the written bytes have gone out; the disconnected signal then frees
                // the socket.
                socket->disconnectFromHost();
            }
        });
    }
}
