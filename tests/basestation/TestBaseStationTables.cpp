/*
 * Checks the static base station model tables and the value transformers that turn bytes, speeds,
 * uptimes and MAC addresses into display text. Most slots come in pairs: QtTest runs each `_data`
 * slot first, and every row it adds reaches the paired slot through QFETCH by column name. Images
 * are looked up in two steps: a model code gives a common description, and that description gives
 * the icon and backside names. The tests need no GUI, which is why they use QTEST_GUILESS_MAIN.
 */
#include "basestation/APBSClient.h"
#include "basestation/APBSDeviceUtilities.h"
#include "basestation/MACAddressFormatterValueTransformer.h"
#include "basestation/SecondsToHRUptimeValueTransformer.h"
#include "basestation/ZQShortStringWithUnitForBytesPerSecondValueTransformer.h"
#include "basestation/ZQShortStringWithUnitForBytesValueTransformer.h"
#include "model/env/IconThemeMap.h"

#include <QtTest>

// The model table's consequences for monitoring, and the display texts at their edges.
class TestBaseStationTables : public QObject
{
    Q_OBJECT

private slots:
    // The rows sit at the table's edges: codes next to known ones (2, 103, 118), the boundary at
    // 119 and 120, and a negative code, which must not be offered.
    void monitoringIsOfferedOnlyForKnownModelsBelow119_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("offered");
        QTest::newRow("old device 0") << 0 << true;
        QTest::newRow("unknown 2") << 2 << false;
        QTest::newRow("express 102") << 102 << true;
        QTest::newRow("unknown 103") << 103 << false;
        QTest::newRow("extreme 117") << 117 << true;
        QTest::newRow("unknown 118") << 118 << false;
        QTest::newRow("AC 119 has capabilities but no monitoring") << 119 << false;
        QTest::newRow("future 120") << 120 << false;
        QTest::newRow("negative") << -1 << false;
    }
    void monitoringIsOfferedOnlyForKnownModelsBelow119()
    {
        QFETCH(int, code);
        QFETCH(bool, offered);
        QCOMPARE(APBSDeviceUtilities::zedadedIzuvuAvailableForSyAp(code), offered);
    }

    void expressModelsHaveNoWanAndPlayMusic()
    {
        // Each Express code must give a null WAN name, which isNull tells apart from an empty one,
        // and offer AirTunes but not disk sharing.
        for (int code : { 102, 107, 115 }) {
            QVERIFY(APBSDeviceUtilities::wanInterfaceNameForSyAP(code).isNull());
            QVERIFY(APBSDeviceUtilities::canAirTunesForSyAP(code));
            QVERIFY(!APBSDeviceUtilities::canDiskSharingForSyAP(code));
        }
        // Unknown models fall back to the common port names but offer nothing.
        QCOMPARE(APBSDeviceUtilities::wanInterfaceNameForSyAP(4242), QStringLiteral("mgi1"));
        // The same unknown code that got the mgi1 name above still gets no guest Wi-Fi.
        QVERIFY(!APBSDeviceUtilities::canGuestWiFiForSyAP(4242));
        QVERIFY(APBSDeviceUtilities::canGuestWiFiForSyAP(119));
    }

    void imagesFollowTheCommonDescription_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("backside");
        QTest::newRow("express 2nd gen") << 115 << "com.apple.airport-express2nd"
                                         << "apwAirportExpress2ndBacksideSmall";
        QTest::newRow("express") << 107 << "com.apple.airport-express"
                                 << "apwAirportExpressBacksideSmall";
        QTest::newRow("time capsule AC") << 119 << "com.apple.airport-extreme-tower"
                                         << "apwAirportExtremeBacksideSmall";
        QTest::newRow("time capsule") << 116 << "com.apple.time-capsule"
                                      << "apwAirportExtremeBacksideSmall";
        QTest::newRow("unknown") << 2 << "com.apple.airport-extreme"
                                 << "apwAirportExtremeBacksideSmall";
    }
    void imagesFollowTheCommonDescription()
    {
        QFETCH(int, code);
        QFETCH(QString, icon);
        QFETCH(QString, backside);
        // Because the images go through the description, an unknown code such as 2 ends up with
        // the Extreme icon and backside.
        const QString description = APBSDeviceUtilities::commonDescriptionForSyAP(code);
        QCOMPARE(APBSDeviceUtilities::iconNameForCommonDescription(description), icon);
        QCOMPARE(APBSDeviceUtilities::backsideImageNameForCommonDescription(description), backside);
    }

    // Every image the tables and the quality lights name is drawn from the icon theme.
    void everyNamedImageHasAPicture()
    {
        QStringList names;
        // The sweep runs from 0 to 120 inclusive, so it covers every code in the monitoring rows,
        // unknown codes included.
        for (int code = 0; code <= 120; ++code) {
            const QString description = APBSDeviceUtilities::commonDescriptionForSyAP(code);
            names << APBSDeviceUtilities::iconNameForCommonDescription(description)
                  << APBSDeviceUtilities::backsideImageNameForCommonDescription(description);
        }
        // Signal qualities 0, 1 and 2 each name an image of their own.
        for (int quality = 0; quality <= 2; ++quality)
            names << APBSClient::signalQualityImageNameForSignalStrength(quality);
        // Removing duplicates means each missing picture is reported only once.
        names.removeDuplicates();
        for (const QString &name : names)
            QVERIFY2(
                !IconThemeMap::shared().themeFileForIconName(name).isEmpty(), qPrintable(name));
    }

    void speedModifierHalvesTheDoubleCountedPort_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("bridge");
        QTest::addColumn<bool>("halved");
        // On 114 only the WAN port in router mode is halved, on 116 only the LAN port in bridge
        // mode; Wi-Fi ports and the unknown 118 never get a modifier.
        QTest::newRow("WAN in router mode") << 114 << "mgi1" << false << true;
        QTest::newRow("WAN in bridge mode") << 114 << "mgi1" << true << false;
        QTest::newRow("LAN in bridge mode") << 116 << "mgi0" << true << true;
        QTest::newRow("LAN in router mode") << 116 << "mgi0" << false << false;
        QTest::newRow("Wi-Fi never") << 114 << "wlan0" << false << false;
        QTest::newRow("unknown model never") << 118 << "mgi1" << false << false;
    }
    void speedModifierHalvesTheDoubleCountedPort()
    {
        QFETCH(int, code);
        QFETCH(QString, port);
        QFETCH(bool, bridge);
        QFETCH(bool, halved);
        const auto modifier = APBSDeviceUtilities::apbsRequiresTroughputModifierForInterface(
            port, APBSDeviceUtilities::commonDescriptionForSyAP(code), bridge);
        // An empty optional means no modifier; when one is present it must be exactly 0.5.
        QCOMPARE(modifier.has_value(), halved);
        if (halved)
            QCOMPARE(*modifier, 0.5);
    }

    void byteTextsAtTheirEdges_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<bool>("perSecond");
        QTest::addColumn<QString>("text");
        // The per-second input reads as kilobytes: 1024 stays "1024 KB/s", 1025 turns into "1.00
        // MB/s", and 1048577 into "1.00 GB/s".
        QTest::newRow("1024 KB/s") << qint64(1024) << true << "1024 KB/s";
        QTest::newRow("1025 KB/s") << qint64(1025) << true << "1.00 MB/s";
        QTest::newRow("GB/s") << qint64(1048577) << true << "1.00 GB/s";
        // Plain byte counts shift up one unit: 1048576 bytes still shows as "1024 KB", and one
        // byte more gives "1.00 MB".
        QTest::newRow("1 MiB bytes") << qint64(1048576) << false << "1024 KB";
        QTest::newRow("1 MiB + 1") << qint64(1048577) << false << "1.00 MB";
        QTest::newRow("2 GiB") << qint64(2147483648LL) << false << "2.00 GB";
        // Zero is shown in KB, with no separate bytes unit.
        QTest::newRow("0 bytes") << qint64(0) << false << "0 KB";
    }
    void byteTextsAtTheirEdges()
    {
        QFETCH(qint64, value);
        QFETCH(bool, perSecond);
        QFETCH(QString, text);
        QCOMPARE(perSecond
                ? ZQShortStringWithUnitForBytesPerSecondValueTransformer::transformedValue(value)
                : ZQShortStringWithUnitForBytesValueTransformer::transformedValue(value),
            text);
    }

    void uptimeTexts_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // 90061 = 86400 + 3600 + 60 + 1, so each unit shows once in the singular, with commas
        // after the day and the hour but none before the seconds.
        QTest::newRow("every unit once") << qint64(90061) << "1 day, 1 hr, 1 min 1 sec";
        // With only the hour set, the text keeps a leading space and a trailing comma.
        QTest::newRow("an hour") << qint64(3600) << " 1 hr,";
        // Zero seconds gives an empty string, not "0 sec".
        QTest::newRow("nothing") << qint64(0) << "";
        // Two of each unit switches every label to its plural form.
        QTest::newRow("plurals") << qint64(2 * 86400 + 2 * 3600 + 2 * 60 + 2)
                                 << "2 days, 2 hrs, 2 mins 2 secs";
    }
    void uptimeTexts()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(SecondsToHRUptimeValueTransformer::transformedValue(seconds), text);
    }

    void macTextsAreKeyedLowerCaseWithColons()
    {
        // Hyphens become colons and the hex digits are lowercased.
        QCOMPARE(MACAddressFormatterValueTransformer::transformedValue(
                     QStringLiteral("00-1B-63-AA-BB-CC")),
            QStringLiteral("00:1b:63:aa:bb:cc"));
        // A two-octet input is formatted the same way, so the length of the address is not checked
        // here.
        QCOMPARE(MACAddressFormatterValueTransformer::transformedValue(QStringLiteral("AB:CD")),
            QStringLiteral("ab:cd"));
    }
};

QTEST_GUILESS_MAIN(TestBaseStationTables)
#include "TestBaseStationTables.moc"
