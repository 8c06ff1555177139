/*
 * Tests the SNMP request layer through RecordingSNMPInterface, which records each outgoing request
 * in its sent list and lets a test inject replies with reply(). RecordingDelegate stands in for
 * the manager and logs every callback in arrival order. Each test issues requests, feeds replies
 * or a stub walker, then spins the event loop before checking the log, because deliveries are
 * expected only after the event that caused them. Walks run off the test thread, so their tests
 * block and release the walker with a semaphore.
 */
#include "RecordingSNMPInterface.h"

#include <QtTest>

namespace {

// Logs each of the three delegate callbacks as one Delivery, so a test can check the callback
// kind, the key and the values together.
class RecordingDelegate : public SNMPInterfaceDelegate
{
public:
    struct Delivery
    {
        QString how; // "set", "single" or "multi"
        QString key;
        QStringList values;
    };
    // Kept in call order; tests index into it, so the order in which replies were processed
    // matters.
    QList<Delivery> deliveries;

    // Keeps only each item's value text and drops its OID, so multi deliveries compare as plain
    // value lists.
    void gotMultiValueAnswerForKey(const QList<SNMPReplyItem> &items, const QString &key) override
    {
        QStringList values;
        for (const SNMPReplyItem &item : items)
            values << item.value;
        deliveries << Delivery { QStringLiteral("multi"), key, values };
    }
    void gotSingleValueAnswerForKey(const QString &value, const QString &key) override
    {
        deliveries << Delivery { QStringLiteral("single"), key, { value } };
    }
    void setValueForKey(const QString &value, const QString &key) override
    {
        deliveries << Delivery { QStringLiteral("set"), key, { value } };
    }
};

// Builds a reply item that carries the value both as text and as its UTF-8 bytes.
SNMPReplyItem item(const QString &oid, const QString &value)
{
    return SNMPReplyItem { oid, value, value.toUtf8(), 4 };
}

} // namespace

// The request layer with a recording double of the manager: request ids and reply keys,
// replies in any order, deliveries after the event, walks of none, one and many objects,
// expiry, and nothing delivered once the layer is cancelled or gone.
class TestSNMPInterface : public QObject
{
    Q_OBJECT

private slots:
    void repliesLandUnderTheirOwnKeysInAnyOrder()
    {
        RecordingSNMPInterface snmp;
        RecordingDelegate delegate;
        snmp.setDelegate(&delegate);
        // Seeds the id counter: the three requests below get 41, 42 and 43, so the reply to 43 on
        // the first reply line is for raw_C.
        snmp.setRequestId(41);
        snmp.getSNMPValueForID(QStringLiteral("1.3.6.1.2.1.1.5.0"), 1, {}, 4, "raw_A");
        snmp.getSNMPValuesForIDs({ "1.3.6.1.2.1.1.3.0", "1.3.6.1.2.1.1.5.0" }, "raw_B");
        snmp.getSNMPValueForID(QStringLiteral("1.3.6.1.2.1.1.6.0"), 1, {}, 4, "raw_C");
        QCOMPARE(snmp.sent.size(), 3);
        QCOMPARE(snmp.sent.at(0).requestId, 41);
        QCOMPARE(snmp.sent.at(1).requestId, 42);
        // The id table is keyed by the decimal text of the id, not by the integer.
        QCOMPARE(snmp.requestIDs().value("42").requestKey, QStringLiteral("raw_B"));

        snmp.reply(43, { { "1.3.6.1.2.1.1.6.0", "lab" } });
        snmp.reply(41, { { "1.3.6.1.2.1.1.5.0", "station" } });
        snmp.reply(42, { { "1.3.6.1.2.1.1.3.0", "100" }, { "1.3.6.1.2.1.1.5.0", "station" } });
        // Id 41 was removed by the previous reply, so this one and the unknown id 99 add nothing;
        // that is why exactly three deliveries are awaited.
        snmp.reply(41, { { "1.3.6.1.2.1.1.5.0", "again" } }); // already answered: unknown now
        snmp.reply(99, { { "1.3.6.1.2.1.1.5.0", "stranger" } });
        // Nothing reaches the delegate inside the event; each single value is the one of its
        // own reply although later replies refilled the objects before delivery.
        QVERIFY(delegate.deliveries.isEmpty());
        // QTRY_COMPARE spins the event loop until the queued deliveries arrive or the macro's
        // timeout passes.
        QTRY_COMPARE(delegate.deliveries.size(), 3);
        QCOMPARE(delegate.deliveries.at(0).key, QStringLiteral("raw_C"));
        QCOMPARE(delegate.deliveries.at(0).values, QStringList { "lab" });
        // The single-OID request for raw_A arrives through setValueForKey, not
        // gotSingleValueAnswerForKey.
        QCOMPARE(delegate.deliveries.at(1).how, QStringLiteral("set"));
        QCOMPARE(delegate.deliveries.at(1).values, QStringList { "station" });
        QCOMPARE(delegate.deliveries.at(2).how, QStringLiteral("multi"));
        QCOMPARE(delegate.deliveries.at(2).values, (QStringList { "100", "station" }));
        // Every answered id is gone from the table, so no request is left to expire.
        QVERIFY(snmp.requestIDs().isEmpty());
    }

    void aReplyWithoutObjectsDeliversNothing()
    {
        RecordingSNMPInterface snmp;
        RecordingDelegate delegate;
        snmp.setDelegate(&delegate);
        snmp.getSNMPValueForID(QStringLiteral("1.3.6.1.2.1.1.5.0"), 1, {}, 4, "raw_A");
        // A reply with no objects produces no callback: only raw_B is expected in the log.
        snmp.reply(snmp.sent.first().requestId, {});
        snmp.getSNMPValueForID(QStringLiteral("1.3.6.1.2.1.1.5.0"), 1, {}, 4, "raw_B");
        snmp.reply(snmp.sent.last().requestId, { { "1.3.6.1.2.1.1.5.0", "x" } });
        QTRY_COMPARE(delegate.deliveries.size(), 1);
        QCOMPARE(delegate.deliveries.first().key, QStringLiteral("raw_B"));
    }

    void bulkRequestsCarryTheirParameters()
    {
        RecordingSNMPInterface snmp;
        // No delegate is needed here; only the recorded request's fields are checked.
        snmp.getTableWithBulkRequest(2, 7, { "1.3.6.1.2.1.1.2.0", "1.3.6.1.4.1" }, "raw_T");
        QCOMPARE(snmp.sent.size(), 1);
        QVERIFY(snmp.sent.first().bulk);
        QCOMPARE(snmp.sent.first().nonRepeaters, 2);
        QCOMPARE(snmp.sent.first().maxRepetitions, 7);
        QCOMPARE(snmp.sent.first().oids.size(), 2);
    }

    void requestsExpireAfterTenSeconds()
    {
        RecordingSNMPInterface snmp;
        RecordingDelegate delegate;
        snmp.setDelegate(&delegate);
        snmp.getSNMPValueForID(QStringLiteral("1.3.6.1.2.1.1.5.0"), 1, {}, 4, "raw_A");
        const QString id = QString::number(snmp.sent.first().requestId);
        const QDateTime sent = snmp.requestIDs().value(id).timestamp;
        QVERIFY(sent.isValid());
        // At exactly 10000 ms after the timestamp the request survives, and at 10001 ms it is
        // dropped, so expiry needs an age strictly above ten seconds.
        snmp.clearOldRequestIDs(sent.addMSecs(10000));
        QCOMPARE(snmp.requestIDs().size(), 1);
        snmp.clearOldRequestIDs(sent.addMSecs(10001));
        QVERIFY(snmp.requestIDs().isEmpty());
        snmp.reply(snmp.sent.first().requestId, { { "1.3.6.1.2.1.1.5.0", "late" } });
        // Gives any queued delivery a chance to run before the log is checked for emptiness.
        QCoreApplication::processEvents();
        QVERIFY(delegate.deliveries.isEmpty());
    }

    void walksDeliverByTheirSize_data()
    {
        QTest::addColumn<int>("objects");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<QString>("how");
        QTest::newRow("none") << 0 << 0 << "";
        QTest::newRow("one") << 1 << 0 << "single";
        QTest::newRow("many") << 3 << 0 << "multi";
        // Three objects with error code 301 still deliver nothing, so a nonzero error code
        // suppresses the delivery even when items came back.
        QTest::newRow("cut short") << 3 << 301 << "";
    }
    void walksDeliverByTheirSize()
    {
        QFETCH(int, objects);
        QFETCH(int, errorCode);
        QFETCH(QString, how);
        RecordingSNMPInterface snmp;
        RecordingDelegate delegate;
        snmp.setDelegate(&delegate);
        snmp.setRemoteHost(QStringLiteral("198.51.100.1"));
        snmp.setCommunity(QStringLiteral("walkers"));
        SNMPInterface::WalkTarget seen;
        // Replaces the network walk; it captures the target so the test can check that host and
        // community were taken from the interface's settings.
        snmp.setWalker([&seen, objects, errorCode](
                           const SNMPInterface::WalkTarget &target, const QString &oid) {
            seen = target;
            SNMPInterface::WalkResult result;
            for (int i = 0; i < objects; ++i)
                result.items << item(oid + QStringLiteral(".%1").arg(i), QString::number(i));
            result.errorCode = errorCode;
            return result;
        });
        snmp.walkSubtreeAtOID(QStringLiteral("1.3.6.1.4.1.63"), "raw_W");
        // isWalking is already true when the call returns, while completion comes asynchronously;
        // the processEvents below lets the delivery posted after completion run.
        QVERIFY(snmp.isWalking());
        QTRY_VERIFY(!snmp.isWalking());
        QCoreApplication::processEvents();
        QCOMPARE(seen.community, QStringLiteral("walkers"));
        QCOMPARE(seen.host, QStringLiteral("198.51.100.1"));
        if (how.isEmpty()) {
            QVERIFY(delegate.deliveries.isEmpty());
            return;
        }
        QCOMPARE(delegate.deliveries.size(), 1);
        QCOMPARE(delegate.deliveries.first().how, how);
        QCOMPARE(delegate.deliveries.first().values.size(), objects);
    }

    // One walk at a time: a walk asked for while one runs is not started; a cancelled walk
    // delivers nothing, and neither does one whose layer is gone.
    void oneWalkInFlightAndNoneAfterCancel()
    {
        // The semaphore holds the walker inside its run until the test releases it; walks counts
        // how many walker runs have started.
        QSemaphore release;
        QAtomicInt walks;
        auto blockingWalker
            = [&release, &walks](const SNMPInterface::WalkTarget &, const QString &) {
                  walks.fetchAndAddOrdered(1);
                  release.acquire();
                  SNMPInterface::WalkResult result;
                  result.items << item("1.1", "a") << item("1.2", "b");
                  return result;
              };
        RecordingDelegate delegate;
        {
            RecordingSNMPInterface snmp;
            snmp.setDelegate(&delegate);
            snmp.setWalker(blockingWalker);
            snmp.walkSubtreeAtOID(QStringLiteral("1"), "raw_W");
            // Issued while the first walk is blocked, so it starts nothing and walks stays at 1.
            snmp.walkSubtreeAtOID(QStringLiteral("1"), "raw_W");
            QTRY_COMPARE(walks.loadAcquire(), 1);
            // Cancelled before the release, so the first walk's two items must be dropped.
            snmp.cancelPendingRequests();
            release.release();
            QTRY_VERIFY(!snmp.isWalking());
            snmp.walkSubtreeAtOID(QStringLiteral("1"), "raw_W");
            // A cancel does not prevent later walks: this third request starts a second run, which
            // is still blocked when snmp is destroyed.
            QTRY_COMPARE(walks.loadAcquire(), 2);
        } // gone while its second walk runs
        release.release();
        // Lets the still-blocked walker finish; release and walks are declared outside the inner
        // block so they outlive snmp.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(delegate.deliveries.isEmpty());
    }

    void macTextOfAnyLength_data()
    {
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<QString>("text");
        // Each octet becomes two lowercase hex digits followed by a colon, so six octets give six
        // groups with a trailing colon, and empty input gives an empty string.
        QTest::newRow("six") << QByteArray::fromHex("001b630a0b0c") << "00:1b:63:0a:0b:0c:";
        QTest::newRow("none") << QByteArray() << "";
        QTest::newRow("twelve") << QByteArray::fromHex("0102030405060708090a0b0c")
                                << "01:02:03:04:05:06:07:08:09:0a:0b:0c:";
    }
    void macTextOfAnyLength()
    {
        QFETCH(QByteArray, octets);
        QFETCH(QString, text);
        QCOMPARE(SNMPInterface::extractMACAddress(octets), text);
    }
};

// Uses a QCoreApplication without a GUI, which still supplies the event loop that QTRY and
// processEvents rely on.
QTEST_GUILESS_MAIN(TestSNMPInterface)
#include "TestSNMPInterface.moc"
