#pragma once

// Kernel-event tests run in a network namespace of their own, with sysfs mounted anew so that
// /sys/class/net shows that namespace. Their links, addresses and routes then reach neither
// the machine nor the other tests of the run, whatever order CTest picks.

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace testing {

inline QString &privateNetworkProblem()
{
    static QString problem;
    return problem;
}

// Must run before anything starts a thread (unshare refuses a threaded process).
inline bool enterPrivateNetwork()
{
    if (::geteuid() != 0) {
        privateNetworkProblem() = QStringLiteral("needs root (run through scripts/test.sh)");
        return false;
    }
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0
        || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0) {
        privateNetworkProblem() = QStringLiteral("cannot make a private network namespace");
        return false;
    }
    return true;
}

// Runs "ip" with the arguments; the test fails on an error.
inline bool ip(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ip"), arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning() << "ip" << arguments << "failed:" << process.readAllStandardError();
        return false;
    }
    return true;
}

} // namespace testing

#define TARVIK_REQUIRE_PRIVATE_NETWORK()                                                           \
    do {                                                                                           \
        if (!testing::privateNetworkProblem().isEmpty())                                           \
            QSKIP(qPrintable(testing::privateNetworkProblem()));                                   \
    } while (false)

// main() of a test that changes the kernel's network state.
#define TARVIK_PRIVATE_NETWORK_TEST_MAIN(TestObject)                                               \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        if (testing::enterPrivateNetwork())                                                        \
            testing::ip({ QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),     \
                QStringLiteral("up") });                                                           \
        QGuiApplication app(argc, argv);                                                           \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
