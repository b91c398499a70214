// SPDX-License-Identifier: GPL-3.0-or-later
#include "LocalHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

// Serves scripted HTTP answers on a loopback port chosen by the system, driven by the Qt event
// loop. Bytes from each connection are gathered until a request is complete, then it is recorded
// and met with a whole response, a dropped connection or a streamed body. Counters for streamed
// bytes and closed streams let a test see how far a client let a stream run.
LocalHttpServer::LocalHttpServer(int maximumRequests, QObject *parent)
    : QObject(parent), maximumRequests_(maximumRequests)
{
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString LocalHttpServer::baseUrl() const
{
    // Once the server has closed, its port reads as 0, so take the URL while it still listens.
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
}

void LocalHttpServer::serve(QTcpSocket *socket)
{
    // A request may arrive in several reads, so the unfinished part is kept on the socket itself
    // and joined with the new bytes.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    qsizetype length = 0;
    for (const QByteArray &line : lines) {
        // The prefix is 15 characters long; trimming also removes the carriage return left by
        // splitting at line feeds.
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    // The 4 is the blank line's length. With headerEnd at 35 and a content length of 2, nothing
    // happens until 41 bytes are there.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    requests_ << Request{requestLine.value(0), requestLine.value(1), buffer.mid(headerEnd + 4, length)};
    socket->setProperty("buffer", buffer.mid(headerEnd + 4 + length));

    // Answers are used up in order, but the last one stays: with A and B queued, the requests get
    // A, B, B and so on. With none queued, a default Answer is used.
    const Answer answer = answers_.isEmpty()    ? Answer{}
                          : answers_.size() > 1 ? answers_.takeFirst()
                                                : answers_.first();
    if (answer.drop) {
        socket->abort();
    } else if (answer.stream != Stream::Whole) {
        stream(socket, answer);
    } else {
        socket->write("HTTP/1.1 " + QByteArray::number(answer.status) +
                      " X\r\nContent-Type: application/json\r\n"
                      "Connection: close\r\nContent-Length: " +
                      QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body);
        // Closes only after the queued response has been written, unlike abort above, which
        // discards it.
        socket->disconnectFromHost();
    }
    // Checked after answering, so the last permitted request still gets its response; closing
    // stops new connections only.
    if (requests_.size() >= maximumRequests_)
        server_.close(); // a runaway client meets a closed door
    Q_EMIT requested();
}

void LocalHttpServer::stream(QTcpSocket *socket, const Answer &answer)
{
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Type: application/json\r\n";
    if (answer.stream == Stream::EndlessChunks)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Content-Length: " +
                QByteArray::number(answer.stream == Stream::Huge ? (1LL << 30) : answer.body.size()) + "\r\n";
    socket->write(head + "\r\n");
    connect(socket, &QTcpSocket::disconnected, this, [this] { ++closedStreams_; });

    if (answer.stream == Stream::Drip) {
        auto *drip = new QTimer(socket);
        // The position is shared because it must survive from one tick to the next. A 3-byte body
        // goes out on the first three ticks, and the fourth stops the timer but leaves the
        // connection open.
        auto sent = std::make_shared<qsizetype>(0);
        connect(drip, &QTimer::timeout, socket, [this, socket, drip, sent, body = answer.body] {
            if (*sent >= body.size()) {
                drip->stop();
                return;
            }
            socket->write(body.mid((*sent)++, 1));
            ++streamed_;
        });
        drip->start(20);
        return;
    }
    // As fast as the client takes it, never more than a little ahead of it in this process.
    const QByteArray filler(16384, ' ');
    // A chunk is its size in hexadecimal, the data and a line end: 16384 bytes are announced as
    // 4000, making 16392 bytes in all. No closing zero-length chunk is sent.
    const QByteArray piece = answer.stream == Stream::EndlessChunks
                                 ? QByteArray::number(filler.size(), 16) + "\r\n" + filler + "\r\n"
                                 : filler;
    // Tops the socket up to four pieces, then waits for bytesWritten to call it again, so memory
    // stays bounded with a slow client. streamed_ counts filler queued, without the chunk framing.
    const auto feed = [this, socket, piece, size = filler.size()] {
        while (socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < 4 * piece.size()) {
            socket->write(piece);
            streamed_ += size;
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, feed);
    feed();
}
