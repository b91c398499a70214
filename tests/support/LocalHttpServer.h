// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

// A small HTTP/1.1 server on 127.0.0.1 for tests: it answers each request with the next canned answer (the
// last one repeats), records what it was asked, and closes after a bounded number of requests.
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    // How the body goes out: whole; endlessly in chunks; endlessly under a declared length of 1 GiB; or
    // one byte every 20 ms under its own length.
    enum class Stream { Whole, EndlessChunks, Huge, Drip };
    struct Answer
    {
        int status = 200;
        QByteArray body;
        bool drop = false; // close the connection without answering
        Stream stream = Stream::Whole;
    };
    struct Request
    {
        QByteArray method, target, body;
    };

    explicit LocalHttpServer(int maximumRequests = 20, QObject *parent = nullptr);
    bool isListening() const { return server_.isListening(); }
    QString baseUrl() const; // http://127.0.0.1:<port>
    void setAnswers(QList<Answer> answers) { answers_ = std::move(answers); }
    const QList<Request> &requests() const { return requests_; }
    // Body bytes written for streamed answers, and how many of those connections the client has closed.
    qint64 streamedBytes() const { return streamed_; }
    int closedStreams() const { return closedStreams_; }

Q_SIGNALS:
    void requested();

private:
    void serve(class QTcpSocket *socket);
    void stream(class QTcpSocket *socket, const Answer &answer);
    QTcpServer server_;
    QList<Answer> answers_{Answer{}};
    QList<Request> requests_;
    int maximumRequests_;
    qint64 streamed_ = 0;
    int closedStreams_ = 0;
};
