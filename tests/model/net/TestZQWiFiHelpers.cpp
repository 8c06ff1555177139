#include "model/net/ZQWiFiHelpers.h"

#include <QtTest>

class TestZQWiFiHelpers : public QObject
{
    Q_OBJECT

private slots:
    void percentage_data();
    void percentage();
    void bars_data();
    void bars();
    void frequencyMode_data();
    void frequencyMode();
    void channelForFrequency_data();
    void channelForFrequency();
    void frequencyForChannel_data();
    void frequencyForChannel();
};

void TestZQWiFiHelpers::percentage_data()
{
    QTest::addColumn<int>("dBm");
    QTest::addColumn<float>("percent");

    QTest::newRow("-53 is half") << -53 << 50.0f;
    QTest::newRow("floor") << -106 << 0.0f;
    QTest::newRow("ceiling") << 0 << 100.0f;
    QTest::newRow("below the floor is not clamped")
        << -120 << float(-120.0f / 106.0f * 100.0f + 100.0f);
}

void TestZQWiFiHelpers::percentage()
{
    QFETCH(int, dBm);
    QFETCH(float, percent);
    QCOMPARE(ZQWiFiHelpers::signalDBIAsPercentage(dBm), percent);
    if (dBm < -106)
        QVERIFY(ZQWiFiHelpers::signalDBIAsPercentage(dBm) < 0);
}

void TestZQWiFiHelpers::bars_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("noise");
    QTest::addColumn<int>("bars");

    QTest::newRow("margin 30") << -60 << -90 << 4;
    QTest::newRow("margin 16") << -74 << -90 << 4;
    QTest::newRow("margin 15") << -75 << -90 << 3;
    QTest::newRow("margin 11") << -79 << -90 << 3;
    QTest::newRow("margin 10") << -80 << -90 << 2;
    QTest::newRow("margin 9") << -81 << -90 << 2;
    QTest::newRow("margin 8") << -82 << -90 << 1;
    QTest::newRow("margin 5") << -85 << -90 << 1;
    QTest::newRow("margin 4") << -86 << -90 << 0;
    QTest::newRow("negative margin") << -95 << -90 << 0;
}

void TestZQWiFiHelpers::bars()
{
    QFETCH(int, signal);
    QFETCH(int, noise);
    QFETCH(int, bars);
    QCOMPARE(ZQWiFiHelpers::barsForSignalStrength(signal, noise), bars);
}

void TestZQWiFiHelpers::frequencyMode_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("mode");

    QTest::newRow("14") << 14 << int(ZQWiFiHelpers::Band2_4GHz);
    QTest::newRow("34 counts as 2.4 GHz") << 34 << int(ZQWiFiHelpers::Band2_4GHz);
    QTest::newRow("36") << 36 << int(ZQWiFiHelpers::Band5GHz);
    QTest::newRow("165") << 165 << int(ZQWiFiHelpers::Band5GHz);
}

void TestZQWiFiHelpers::frequencyMode()
{
    QFETCH(int, channel);
    QFETCH(int, mode);
    QCOMPARE(int(ZQWiFiHelpers::frequencyModeForChannel(channel)), mode);
}

void TestZQWiFiHelpers::channelForFrequency_data()
{
    QTest::addColumn<int>("mhz");
    QTest::addColumn<int>("channel");

    QTest::newRow("2.4 GHz first") << 2412 << 1;
    QTest::newRow("2.4 GHz 6") << 2437 << 6;
    QTest::newRow("2.4 GHz 13") << 2472 << 13;
    QTest::newRow("14 is off the grid") << 2484 << 14;
    QTest::newRow("4.9 GHz") << 4920 << 184;
    QTest::newRow("5 GHz 36") << 5180 << 36;
    QTest::newRow("5 GHz 165") << 5825 << 165;
    QTest::newRow("6 GHz 1") << 5955 << 1;
    QTest::newRow("6 GHz 233") << 7115 << 233;
    QTest::newRow("60 GHz 2") << 60480 << 2;
    QTest::newRow("below the bands") << 2400 << 0;
    QTest::newRow("between the bands") << 3000 << 0;
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("negative") << -5180 << 0;
}

void TestZQWiFiHelpers::channelForFrequency()
{
    QFETCH(int, mhz);
    QFETCH(int, channel);
    QCOMPARE(ZQWiFiHelpers::channelForFrequency(mhz), channel);
}

void TestZQWiFiHelpers::frequencyForChannel_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("mhz");

    QTest::newRow("1") << 1 << 2412;
    QTest::newRow("6") << 6 << 2437;
    QTest::newRow("13") << 13 << 2472;
    QTest::newRow("14 is off the grid") << 14 << 2484;
    QTest::newRow("36") << 36 << 5180;
    QTest::newRow("64") << 64 << 5320;
    QTest::newRow("100") << 100 << 5500;
    QTest::newRow("140") << 140 << 5700;
    QTest::newRow("149") << 149 << 5745;
    QTest::newRow("161") << 161 << 5805;
    QTest::newRow("0") << 0 << -1;
    QTest::newRow("15") << 15 << -1;
    QTest::newRow("38, not every fourth") << 38 << -1;
    QTest::newRow("68, between the blocks") << 68 << -1;
    QTest::newRow("144, past the block") << 144 << -1;
    QTest::newRow("153") << 153 << 5765;
    QTest::newRow("165, past the block") << 165 << -1;
    QTest::newRow("negative") << -36 << -1;
}

void TestZQWiFiHelpers::frequencyForChannel()
{
    QFETCH(int, channel);
    QFETCH(int, mhz);
    QCOMPARE(ZQWiFiHelpers::frequencyForChannel(channel), mhz);
    // A channel read from a scan's frequency shows that frequency again.
    if (mhz > 0)
        QCOMPARE(ZQWiFiHelpers::channelForFrequency(mhz), channel);
}

QTEST_GUILESS_MAIN(TestZQWiFiHelpers)
#include "TestZQWiFiHelpers.moc"
