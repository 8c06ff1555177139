#pragma once

#include <QDateTime>
#include <QString>

// One echo of the pinger, handed to its delegate as a copy.
struct ZQPingSummary
{
    enum Status : qint32
    {
        Pending = 0,
        Success = 1,
        Fail = 2
    };

    quint64 sequenceNumber = 0;
    quint64 payloadSize = 0;
    quint64 ttl = 0;
    QString host;
    QDateTime sendDate;
    QDateTime receiveDate;
    qint32 status = Pending;

    // Seconds from send to receive; 0 without a send date.
    double rtt() const
    {
        if (!sendDate.isValid())
            return 0.0;
        return sendDate.msecsTo(receiveDate.isValid() ? receiveDate : sendDate) / 1000.0;
    }

    QString description() const
    {
        return QStringLiteral("host: %1, seq: %2, status: %3, ttl: %4, payloadSize: %5, "
                              "sendDate: %6, receiveDate: %7, rtt: %8")
            .arg(host, QString::number(sequenceNumber), QString::number(status),
                QString::number(ttl), QString::number(payloadSize),
                sendDate.toString(Qt::ISODateWithMs), receiveDate.toString(Qt::ISODateWithMs),
                QString::number(rtt(), 'f', 6));
    }
};
