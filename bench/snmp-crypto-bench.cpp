// Throughput of the SNMP engine's MD5, SHA-1, DES-CBC, 3DES-CBC and AES-128-CFB over 1 MiB
// buffers and the time of one password localisation, each measured beside openssl on the
// same machine in the same run and printed as a ratio (ours / openssl; above 1 is faster).

#include "BenchClock.h"
#include "snmp/crypto/Aes128.h"
#include "snmp/crypto/Des.h"
#include "snmp/crypto/KeyLocalization.h"
#include "snmp/crypto/Md5.h"
#include "snmp/crypto/Sha1.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;
using bench::secondsSince;
constexpr std::size_t kBuffer = 1 << 20;

// Runs fn over the buffer until the time is used up; bytes per second.
double throughput(double seconds, const std::function<void()> &fn)
{
    fn(); // warm the tables and caches
    std::size_t rounds = 0;
    const auto start = Clock::now();
    do {
        fn();
        ++rounds;
    } while (secondsSince(start) < seconds);
    return double(rounds * kBuffer) / secondsSince(start);
}

// openssl speed's machine-readable result line "+F:<n>:<name>:<bytes per second>".
double opensslSpeed(const std::string &args, int seconds)
{
    const std::string command = "openssl speed -mr -bytes 1048576 -seconds "
        + std::to_string(seconds) + " " + args + " 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return 0;
    char line[512];
    double result = 0;
    while (fgets(line, sizeof(line), pipe)) {
        if (std::strncmp(line, "+F:", 3) != 0)
            continue;
        const char *last = std::strrchr(line, ':');
        if (last)
            result = std::atof(last + 1);
    }
    pclose(pipe);
    return result;
}

// Wall time of `openssl dgst` over a file, process start included, and its hex digest.
double opensslDigestFile(const std::string &algorithm, const std::string &path, std::string &hex)
{
    const std::string command = "openssl dgst -" + algorithm + " -r " + path + " 2>/dev/null";
    const auto start = Clock::now();
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return 0;
    char line[512] = {};
    if (fgets(line, sizeof(line), pipe))
        hex.assign(line, std::strcspn(line, " \n"));
    pclose(pipe);
    return secondsSince(start);
}

std::string toHex(const std::uint8_t *p, std::size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

void row(const char *name, double ours, double theirs)
{
    std::printf("%-22s %12.1f %12.1f %8.2f\n", name, ours / 1e6, theirs / 1e6,
        theirs > 0 ? ours / theirs : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    std::vector<std::uint8_t> data(kBuffer);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(i * 131 + 7);
    const std::uint8_t key[24]
        = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24 };
    const std::uint8_t iv[16] = {};

    std::printf("1 MiB buffers, %d s per measurement\n", seconds);
    std::printf("%-22s %12s %12s %8s\n", "primitive", "ours MB/s", "openssl MB/s", "ratio");
    row("MD5", throughput(seconds, [&] { snmp::Md5::Hash(data.data(), data.size()); }),
        opensslSpeed("md5", seconds));
    row("SHA-1", throughput(seconds, [&] { snmp::Sha1::Hash(data.data(), data.size()); }),
        opensslSpeed("sha1", seconds));
    row("AES-128-CFB",
        throughput(seconds, [&] { snmp::Aes128CfbEncrypt(data.data(), data.size(), key, iv); }),
        opensslSpeed("-evp aes-128-cfb", seconds));
    row("DES-CBC",
        throughput(seconds, [&] { snmp::DesCbcEncrypt(data.data(), data.size() / 8, key, iv); }),
        opensslSpeed("-provider legacy -provider default -evp des-cbc", seconds));
    row("3DES-EDE-CBC",
        throughput(
            seconds, [&] { snmp::TripleDesCbcEncrypt(data.data(), data.size() / 8, key, iv); }),
        opensslSpeed("-evp des-ede3-cbc", seconds));

    // One localisation is dominated by hashing 1 MiB of the repeated password, which is what
    // openssl is given as a file here.
    std::printf("\npassword localisation (\"maplesyrup\", RFC 3414 A.3)\n");
    std::printf(
        "%-22s %12s %12s %8s %14s\n", "hash", "ours ms", "openssl ms", "ratio", "openssl+exec ms");
    const std::string password = "maplesyrup";
    std::vector<std::uint8_t> expanded(kBuffer);
    for (std::size_t i = 0; i < expanded.size(); ++i)
        expanded[i] = std::uint8_t(password[i % password.size()]);
    char path[] = "/tmp/snmp-crypto-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || write(fd, expanded.data(), expanded.size()) != ssize_t(expanded.size()))
        return 1;
    close(fd);
    const std::uint8_t engineId[12] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2 };
    for (const auto &[name, protocol] : { std::pair<const char *, int> { "md5", snmp::AuthHmacMd5 },
             std::pair<const char *, int> { "sha1", snmp::AuthHmacSha } }) {
        std::uint8_t ku[snmp::MaxKeySize], kul[snmp::MaxKeySize];
        std::size_t n = 0;
        int runs = 0;
        const auto start = Clock::now();
        do {
            n = snmp::PasswordToKey(protocol,
                reinterpret_cast<const std::uint8_t *>(password.data()), password.size(), ku);
            snmp::LocalizeKey(protocol, ku, n, engineId, sizeof(engineId), kul);
            ++runs;
        } while (secondsSince(start) < seconds);
        const double oursMs = secondsSince(start) * 1000 / runs;
        const double speed = opensslSpeed(name, seconds);
        const double theirsMs = speed > 0 ? double(kBuffer) / speed * 1000 : 0;
        std::string hex;
        const double execMs = opensslDigestFile(name, path, hex) * 1000;
        std::printf("%-22s %12.2f %12.2f %8.2f %14.2f%s\n", name, oursMs, theirsMs,
            oursMs > 0 ? theirsMs / oursMs : 0.0, execMs,
            hex == toHex(ku, n) ? "" : "  (Ku differs from openssl dgst!)");
    }
    unlink(path);
    return 0;
}
