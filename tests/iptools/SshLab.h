/*
 * These helpers give the remote-login tests access to one lab host. The host's address comes from
 * the lab's role lookup, its credentials and gateway ports come from lab values, and other facts
 * come from files under its state directory. calls() and hostPublicKey() read files that the host
 * writes. writeKnownHosts builds on hostPublicKey, so its lines carry a key only once the host's
 * key file exists. Recorder is a delegate that appends each report to events and each host-key
 * question to questions, and answers those questions according to its policy field, which tests
 * set before a run.
 */
#pragma once

// The lab's remote-login host (scripts/lab/peers.d/ssh-h7.sh) as the IP-tools tests see it.

#include "iptools/ZQRemoteLoginInterface.h"
#include "lab/Lab.h"

#include <QFile>
#include <QStringList>
#include <QtTest>

namespace sshlab {

inline lab::LabHost host()
{
    return lab::Lab::hostWithRole(QStringLiteral("ssh"));
}
inline QString user()
{
    return lab::Lab::value(QStringLiteral("H7_SSH_USER"));
}
inline QString password()
{
    return lab::Lab::value(QStringLiteral("H7_SSH_PASSWORD"));
}
inline QString wanIp()
{
    return lab::Lab::value(QStringLiteral("LAB_GW_WAN_IP"));
}
inline int wanSshPort()
{
    // toInt yields 0 when the value is missing or is not a number, so a test sees port 0 rather
    // than an error.
    return lab::Lab::value(QStringLiteral("H7_WAN_SSH_PORT")).toInt();
}
inline int wanWolPort()
{
    return lab::Lab::value(QStringLiteral("H7_WAN_WOL_PORT")).toInt();
}
inline QString peerDir()
{
    return lab::Lab::stateDir() + QStringLiteral("/peers/ssh-h7");
}

// The calls the stand-in programs logged: one line a call, the program and its arguments
// separated by tabs.
inline QStringList calls()
{
    QFile file(peerDir() + QStringLiteral("/home/calls.log"));
    // A log that does not exist yet reads as no calls at all.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// "ssh-ed25519 AAAA…" of the host's key.
inline QByteArray hostPublicKey()
{
    QFile file(peerDir() + QStringLiteral("/host_key.pub"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> parts = file.readAll().trimmed().split(' ');
    // The first two space-separated fields are kept and anything after them is dropped. A file
    // with fewer than two fields gives an empty array.
    return parts.size() >= 2 ? parts[0] + ' ' + parts[1] : QByteArray();
}

// A known-hosts file that trusts the host's key under these names ("198.51.100.27",
// "[203.0.113.1]:2222").
inline bool writeKnownHosts(const QString &path, const QStringList &names)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QString &name : names)
        file.write(name.toLatin1() + ' ' + hostPublicKey() + '\n');
    return true;
}

// Records every report of a runner, in order, as "<report> <activity or message>".
class Recorder : public ZQRemoteLoginInterfaceDelegate
{
public:
    enum class HostKeyPolicy
    {
        Accept,
        Refuse,
        NobodyToAsk,
        Hold, // keeps the answer for the test to give
    };

    void zqRemoteLoginInterfaceErrorOccured(
        ZQRemoteLoginInterface *runner, const QString &message) override
    {
        events << QStringLiteral("error ") + message;
        // These are captured at the moment of the error, so a test can check whether the runner
        // was still active and what it was doing then.
        activeAtError = runner->active();
        activityAtError = runner->currentActivityString();
    }
    void didConnect(ZQRemoteLoginInterface *runner) override
    {
        events << QStringLiteral("connect ") + runner->currentActivityString();
    }
    void didLogin(ZQRemoteLoginInterface *runner) override
    {
        events << QStringLiteral("login ") + runner->currentActivityString();
    }
    void didFinish(ZQRemoteLoginInterface *runner) override
    {
        events << QStringLiteral("finish ") + runner->currentActivityString();
    }
    bool zqRemoteLoginInterfaceShouldAcceptHostKey(ZQRemoteLoginInterface *, const QString &host,
        int port, const QString &fingerprint, std::function<void(bool)> answer) override
    {
        questions << QStringLiteral("%1 %2 %3").arg(host).arg(port).arg(fingerprint);
        // Every policy except NobodyToAsk returns true. Accept and Refuse call answer at once, and
        // Hold stores the callback in held for the test to call later. NobodyToAsk returns false
        // without ever calling answer.
        switch (policy) {
        case HostKeyPolicy::Accept:
            answer(true);
            return true;
        case HostKeyPolicy::Refuse:
            answer(false);
            return true;
        case HostKeyPolicy::Hold:
            held = std::move(answer);
            return true;
        case HostKeyPolicy::NobodyToAsk:
            break;
        }
        return false;
    }

    HostKeyPolicy policy = HostKeyPolicy::NobodyToAsk;
    QStringList events;
    QStringList questions;
    std::function<void(bool)> held;
    bool activeAtError = true;
    QString activityAtError;
};

} // namespace sshlab
