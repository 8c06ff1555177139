#include "snmp/SNMPMgrInterface.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

namespace {

using namespace snmp;

} // namespace

// The family's shared property and method rules as the manager applies them.
class TestComponentInterface : public QObject
{
    Q_OBJECT

private slots:
    // GetBulk takes two integers; they must never be read as a text to copy.
    void bulkArgumentsAreNumbers()
    {
        QUdpSocket peer;
        QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
        SNMPMgrEventSink *c = SNMPMgr_Create(nullptr, nullptr);
        QVERIFY(c);
        QCOMPARE(SNMPMgr_Set(c, mgr::kRemoteHost, 0, TextArgument("127.0.0.1"), 9), 0);
        QCOMPARE(SNMPMgr_Set(c, mgr::kRemotePort, 0, peer.localPort(), 0), 0);
        QCOMPARE(SNMPMgr_Set(c, mgr::kTimeout, 0, 0, 0), 0);
        QCOMPARE(SNMPMgr_Set(c, mgr::kObjCount, 0, 1, 0), 0);
        QCOMPARE(SNMPMgr_Set(c, mgr::kObjId, 0, TextArgument("1.3.6.1.2.1.1"), 13), 0);
        std::int64_t args[2] = { 1, 7 };
        int lengths[2] = {};
        QCOMPARE(SNMPMgr_Do(c, mgr::kSendGetBulkRequest, 2, args, lengths), 0);
        QTRY_VERIFY(peer.hasPendingDatagrams());
        const QByteArray datagram = peer.receiveDatagram().data();
        // GetBulk PDU: request id, then non-repeaters 1 and max-repetitions 7.
        const int pdu = datagram.indexOf(char(0xA5));
        QVERIFY(pdu > 0);
        QVERIFY(datagram.mid(pdu).contains(QByteArray::fromHex("020101020107")));
        SNMPMgr_Destroy(c);
    }
};

QTEST_GUILESS_MAIN(TestComponentInterface)
#include "TestComponentInterface.moc"
