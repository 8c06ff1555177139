#pragma once

#include "lab/Lab.h"

#include <cstdlib>
#include <sched.h>
#include <sys/mount.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>

// The resolver configuration: the lab router's dnsmasq, with the given options.
inline QByteArray labResolverConf(const QByteArray &options = "timeout:1 attempts:1")
{
    return "nameserver " + lab::Lab::gatewayIp().toLatin1() + "\noptions " + options + '\n';
}

// Set once this process has its own resolver files (below); nothing else may be written.
inline bool &labNameServiceIsPrivate()
{
    static bool isPrivate = false;
    return isPrivate;
}

// Rewrites this process's resolver configuration (its own bind mount, see below); the system
// resolver rereads the file when it changes. False when it cannot be written, or when this
// process has no private copy of it: the machine's own file is never touched.
inline bool setLabResolverConf(const QByteArray &options = "timeout:1 attempts:1")
{
    if (!labNameServiceIsPrivate())
        return false;
    QFile resolv(QStringLiteral("/etc/resolv.conf"));
    if (!resolv.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray text = labResolverConf(options);
    return resolv.write(text) == text.size();
}

// The system resolver of this test process asks the lab router's dnsmasq, and its hosts table
// may add names of its own. The harness's resolver names no reachable server, and bind mounts
// over /etc would reach every other test of the run; so this process takes a mount namespace
// of its own first. Call at the top of main(), before any thread exists (unshare refuses a
// process with threads). Outside the harness it does nothing: the lab tests skip there.
inline void useLabNameServiceInThisProcess(const QList<QPair<QString, QString>> &extraHosts = {})
{
    if (!lab::Lab::unavailableReason().isEmpty())
        return;
    if (unshare(CLONE_NEWNS) != 0
        || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        qWarning("no private mount namespace: reverse look-ups will not reach the lab");
        return;
    }
    const QString dir = QDir::tempPath() + QStringLiteral("/tarvik-scanner-names-")
        + QString::number(QCoreApplication::applicationPid());
    QDir().mkpath(dir);
    QFile resolv(dir + QStringLiteral("/resolv.conf"));
    QFile hosts(dir + QStringLiteral("/hosts"));
    if (!resolv.open(QIODevice::WriteOnly) || !hosts.open(QIODevice::WriteOnly))
        return;
    resolv.write(labResolverConf());
    hosts.write("127.0.0.1\tlocalhost\n");
    for (const auto &[ip, name] : extraHosts)
        hosts.write(ip.toLatin1() + '\t' + name.toLatin1() + '\n');
    resolv.close();
    hosts.close();
    const bool resolvMounted = mount(QFile::encodeName(resolv.fileName()).constData(),
                                   "/etc/resolv.conf", nullptr, MS_BIND, nullptr)
        == 0;
    mount(QFile::encodeName(hosts.fileName()).constData(), "/etc/hosts", nullptr, MS_BIND, nullptr);
    labNameServiceIsPrivate() = resolvMounted;
    // The mounts keep the files' contents; the folder itself can go.
    QDir(dir).removeRecursively();
}
