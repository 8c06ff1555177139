#pragma once

#include "basestation/APBSNetworkInterface.h"
#include "basestation/APBSStaticPortForwarding.h"

#include <optional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

// What one run of the port-mapping tool reported; an absent part was not in its output.
struct APBSNatUtilResults
{
    std::optional<APBSNetworkInterfaceStatus> wan;
    std::optional<APBSNetworkInterfaceStatus> lan;
    std::optional<QVariant> usbFlags;
    QList<APBSStaticPortForwarding> portForwardings; // empty when the output has no table
};

class APBSNatUtilInterface;

class APBSNatUtilInterfaceDelegate
{
public:
    virtual ~APBSNatUtilInterfaceDelegate() = default;
    virtual void apbsNatUtilInterfaceDidGetResults(
        APBSNatUtilInterface *, const APBSNatUtilResults &)
    { }
    virtual void apbsNatUtilInterfaceDidFailToUpdate(APBSNatUtilInterface *) { }
};

// Asks the outside tool `natutil` for a base station's WAN and LAN status, USB flags and static
// port forwardings. The tool is found on PATH and run with an argument list (the station's
// name comes from the network and never meets a shell); its output is read while it runs, up
// to kMaxOutputBytes, and it is killed after the time-out. One run at a time; results reach the
// delegate on the main thread, and never after cancel() or destruction. Main thread only.
class APBSNatUtilInterface : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxOutputBytes = 1024 * 1024;
    static constexpr int kDefaultTimeoutMs = 20000;

    explicit APBSNatUtilInterface(QObject *parent = nullptr);
    ~APBSNatUtilInterface() override;

    QString baseStationName() const { return m_baseStationName; }
    void setBaseStationName(const QString &name) { m_baseStationName = name; }
    QString baseStationPassword() const { return m_baseStationPassword; }
    void setBaseStationPassword(const QString &password) { m_baseStationPassword = password; }
    bool updateInProgress() const { return m_updateInProgress; }
    // Why the last run brought no results, as a sentence for the user; empty before the first
    // run, while one runs, after one that reported, and after cancel().
    QString lastFailure() const { return m_lastFailure; }
    void setDelegate(APBSNatUtilInterfaceDelegate *delegate) { m_delegate = delegate; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    // Starts a run unless one is in progress.
    void updateData();
    // The results of a run in progress are dropped.
    void cancel();

    // The tool's arguments: the password goes only when there is one.
    static QStringList argumentsFor(const QString &name, const QString &password);
    // The tool's output as results; nullopt with a reason when it is not a property list of
    // the expected shape (every value is checked for its type).
    static std::optional<APBSNatUtilResults> resultsFromOutput(
        const QByteArray &output, QString *error = nullptr);
    static std::optional<APBSNatUtilResults> resultsFromPropertyList(
        const QVariant &plist, QString *error = nullptr);
    // Backslash before each shell-special character, for any text that must be shown as a
    // shell would read it. Runs never go through a shell.
    static QString escapeString(const QString &text);

signals:
    // Also announces lastFailure, which changes only when a run starts or ends.
    void updateInProgressChanged(bool running);

private:
    void finish(bool ok, const APBSNatUtilResults &results);

    QString m_baseStationName;
    QString m_baseStationPassword;
    bool m_updateInProgress = false;
    QString m_lastFailure;
    APBSNatUtilInterfaceDelegate *m_delegate = nullptr; // not owned
    int m_timeoutMs = kDefaultTimeoutMs;
    quint64 m_generation = 0;
};
