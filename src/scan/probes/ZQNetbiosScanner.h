#pragma once

#include <memory>

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class QSocketNotifier;
class ZQNetbiosScannerDelegate;

// Asks one IPv4 host for its NetBIOS name table (node status, UDP port 137) and reports its
// unique workstation name. Up to four queries 100 ms apart until a name arrives; answers are
// awaited for as long as the owner keeps the scanner. Main thread only.
//
// Only a datagram from the queried address and port 137 that carries the transaction id of
// one of our queries is read: anyone else on the network could otherwise name the host.
class ZQNetbiosScanner : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQNetbiosScanner)

public:
    static constexpr int kMaxQueries = 4;
    static constexpr int kQueryIntervalMs = 100;

    explicit ZQNetbiosScanner(const QString &targetIP, QObject *parent = nullptr); // initWithTarget
    static std::unique_ptr<ZQNetbiosScanner> scannerWithTarget(const QString &targetIP);
    ~ZQNetbiosScanner() override;

    void start();
    void stop() { }

    // Capitalised words, trimmed, "-" and "_" as blanks; texts shorter than 2 stay as they are.
    static QString reformatNetbiosName(const QString &name);

    QString targetIP() const { return m_targetIP; }
    QByteArray targetAddressData() const { return m_targetAddressData; }
    ZQNetbiosScannerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQNetbiosScannerDelegate *delegate) { m_delegate = delegate; }
    bool gotName() const { return m_gotName; }
    int numberOfPacketsSend() const { return m_numberOfPacketsSend; }

private:
    void sendNextPacket();
    void readData();
    void handleDatagram(const QByteArray &datagram);
    void closeSocket();

    QString m_targetIP;
    QByteArray m_targetAddressData;
    ZQNetbiosScannerDelegate *m_delegate = nullptr;
    bool m_gotName = false;
    int m_numberOfPacketsSend = 0;
    QTimer m_sendPacketTimer;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QSet<quint16> m_sentTransactionIds;
};
