/*
 * Pure conversions between Wi-Fi readings, channel numbers, centre frequencies and on-screen
 * figures; nothing is kept between calls.
 */
#include "model/net/ZQWiFiHelpers.h"

float ZQWiFiHelpers::signalDBIAsPercentage(int dBm)
{
    // -53 dBm gives -53 / 106 × 100 + 100 = 50 %.
    return float(dBm) / 106.0f * 100.0f + 100.0f;
}

int ZQWiFiHelpers::barsForSignalStrength(int signal, int noise)
{
    // Widened to 64 bits so the subtraction cannot overflow. Margin 16 gives 4 bars, 11 to 15
    // gives 3, 9 or 10 gives 2, 5 to 8 gives 1, below 5 gives 0.
    const qint64 margin = qint64(signal) - qint64(noise);
    if (margin > 15)
        return 4;
    if (margin < 5)
        return 0;
    if (margin <= 8)
        return 1;
    if (margin <= 10)
        return 2;
    return 3;
}

ZQWiFiHelpers::FrequencyMode ZQWiFiHelpers::frequencyModeForChannel(int channel)
{
    // Channel 34 is a 5 GHz channel in fact, but it has always been shown as 2.4 GHz here.
    return channel > 34 ? Band5GHz : Band2_4GHz;
}

int ZQWiFiHelpers::frequencyForChannel(int channel)
{
    // Channel 14 is off the 5 MHz grid of the others: 2484, not 2412 + 5 x 13.
    if (channel == 14)
        return 2484;
    if (channel >= 1 && channel <= 13)
        return 2412 + 5 * (channel - 1);
    const bool lower5GHz = channel % 4 == 0
        && ((channel >= 36 && channel <= 64) || (channel >= 100 && channel <= 140));
    const bool upper5GHz = channel % 4 == 1 && channel >= 149 && channel <= 161;
    // 36 gives 5180 and 149 gives 5745; 38 fails the every-fourth test and gives -1.
    return lower5GHz || upper5GHz ? 5000 + 5 * channel : -1;
}

int ZQWiFiHelpers::channelForFrequency(int mhz)
{
    if (mhz == 2484)
        return 14;
    // 2437 gives (2437 - 2407) / 5 = 6.
    if (mhz >= 2412 && mhz < 2484)
        return (mhz - 2407) / 5;
    if (mhz >= 4910 && mhz <= 4980)
        return (mhz - 4000) / 5;
    if (mhz >= 5005 && mhz <= 5900)
        return (mhz - 5000) / 5;
    if (mhz == 5935)
        return 2;
    // 5975 gives 5, a number also used at 2.4 GHz.
    if (mhz >= 5955 && mhz <= 7115)
        return (mhz - 5950) / 5;
    // 60480 gives (60480 - 56160) / 2160 = 2.
    if (mhz >= 58320 && mhz <= 70200)
        return (mhz - 56160) / 2160;
    return 0;
}

int ZQWiFiHelpers::connectionQualityForSignal(int, int, FrequencyMode)
{
    return 2;
}

QString ZQWiFiHelpers::iconNameForSecurityMode(int)
{
    return {};
}

QString ZQWiFiHelpers::stringForSecurityMode(int)
{
    return {};
}

QString ZQWiFiHelpers::stringForPHYMode(int)
{
    return {};
}
