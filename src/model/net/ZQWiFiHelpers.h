#pragma once

#include <QString>

// The rules by which Wi-Fi readings become figures on screen. Stateless.
class ZQWiFiHelpers
{
public:
    ZQWiFiHelpers() = delete;

    enum FrequencyMode
    {
        Band2_4GHz = 0,
        Band5GHz = 1
    };

    // -106 dBm reads as 0 %, 0 dBm as 100 %; values outside are not clamped.
    static float signalDBIAsPercentage(int dBm);
    // 0 to 4 bars from the signal-to-noise margin.
    static int barsForSignalStrength(int signal, int noise);
    static FrequencyMode frequencyModeForChannel(int channel);
    // The centre frequency in MHz of a channel of the table the program knows: 1 to 14 at
    // 2.4 GHz, 36 to 64, 100 to 140 and 149 to 161 (every fourth) at 5 GHz; -1 for any other.
    static int frequencyForChannel(int channel);
    // The IEEE 802.11 channel number of a centre frequency in MHz (2.4, 4.9, 5, 6 and 60 GHz
    // bands); 0 for a frequency outside them. 6 GHz channels reuse small numbers.
    static int channelForFrequency(int mhz);
    // No quality model yet: every connection reads as fair.
    static int connectionQualityForSignal(int signal, int noise, FrequencyMode mode);
    // No security or PHY names are shown: these answer empty.
    static QString iconNameForSecurityMode(int mode);
    static QString stringForSecurityMode(int mode);
    static QString stringForPHYMode(int mode);
};
