// What a keychain call costs its caller against the session bus's gnome-keyring: the median of
// reads of a live daemon; then, with the daemon stopped (SIGSTOP), the two reads of a user who
// presses twice (the first waits for the answer that does not come, the second is told at
// once); then the first read once the daemon runs again (SIGCONT), repeated until it answers.

#include "BenchClock.h"
#include "model/keychain/ZQKeychain.h"

#include <algorithm>
#include <cstdio>
#include <signal.h>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

namespace {

double timedRead(ZQKeychainError *error)
{
    const auto start = bench::Clock::now();
    ZQKeychain::passwordForService(
        QStringLiteral("Tarvik SSH Login: bench"), QStringLiteral("admin"), error);
    return bench::secondsSince(start);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    ZQKeychainError error;
    if (!ZQKeychain::remembersPasswords()
        || !ZQKeychain::setPassword("bench secret", "Tarvik SSH Login: bench", "admin", &error)) {
        fprintf(
            stderr, "no Secret Service to measure: %s\n", qPrintable(error.localizedDescription));
        return 1;
    }
    std::vector<double> live;
    for (int i = 0; i < rounds; ++i)
        live.push_back(timedRead(&error));
    std::sort(live.begin(), live.end());
    printf("read, daemon running:          median %.4f s, slowest %.4f s (%d reads)\n",
        live[live.size() / 2], live.back(), rounds);

    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(
        QStringLiteral("org.freedesktop.secrets"));
    if (!pid.isValid() || ::kill(pid.value(), SIGSTOP) != 0) {
        fprintf(stderr, "could not stop the keyring daemon\n");
        return 1;
    }
    error = {};
    const double first = timedRead(&error);
    printf("daemon stopped, first read:    %.3f s (code %d)\n", first, error.code);
    error = {};
    const double second = timedRead(&error);
    printf("daemon stopped, second read:   %.3f s (code %d)\n", second, error.code);
    printf("daemon stopped, both reads:    %.3f s\n", first + second);

    ::kill(pid.value(), SIGCONT);
    const auto resumed = bench::Clock::now();
    int tries = 0;
    do {
        error = {};
        ++tries;
        timedRead(&error);
    } while (error.code != 0 && bench::secondsSince(resumed) < 30);
    printf("daemon running again: read answered %.3f s after SIGCONT (%d tries), code %d\n",
        bench::secondsSince(resumed), tries, error.code);
    ZQKeychain::deletePasswordForService("Tarvik SSH Login: bench", "admin");
    return error.code == 0 ? 0 : 1;
}
