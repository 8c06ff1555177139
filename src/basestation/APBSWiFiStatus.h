#pragma once

#include "basestation/APBSClient.h"

#include <functional>
#include <optional>

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class APBSWiFiStatus;

class APBSWiFiStatusDelegate
{
public:
    virtual ~APBSWiFiStatusDelegate() = default;
    virtual void apbsWiFiStatusDidFindNewClient(APBSWiFiStatus *, APBSClient *) { }
    virtual void apbsWiFiStatusNeedsDHCPRefresh(APBSWiFiStatus *) { }
    virtual void apbsWiFiStatusRequestNameResolveForClient(APBSWiFiStatus *, APBSClient *) { }
};

// Where a new client's name and icon come from: the user's saved names, this computer's own
// cards, and the vendor table. system() asks the program's store and tables; tests give their
// own.
struct APBSClientNaming
{
    struct Saved
    {
        QString displayName;
        QString iconString;
    };
    std::function<std::optional<Saved>(const QString &mac)> savedNameAndIcon;
    // This computer's hardware addresses, any form.
    std::function<QStringList()> ownMacAddresses;
    std::function<QString()> deviceName;
    std::function<QString()> ownIconName;
    std::function<QString(const QString &mac)> vendorForMAC;

    static APBSClientNaming system();
};

// The wireless side of one monitored base station: its network name, the states of its Wi-Fi
// and guest Wi-Fi, and every client seen since monitoring began, merged poll by poll. Clients
// are never removed while monitoring runs; a client that left gets an absent sample. Main
// thread only.
class APBSWiFiStatus : public QObject
{
    Q_OBJECT

public:
    explicit APBSWiFiStatus(
        APBSClientNaming naming = APBSClientNaming::system(), QObject *parent = nullptr);

    QString wifiNetworkName() const { return m_wifiNetworkName; }
    void setWifiNetworkName(const QString &name);
    // Capability states: 0 inactive, 1 active, 2 not offered, 3 unknown, 4 being checked.
    int wifiInterfaceStatus() const { return m_wifiInterfaceStatus; }
    void setWifiInterfaceStatus(int state);
    int guestWiFiActive() const { return m_guestWiFiActive; }
    void setGuestWiFiActive(int state);
    int numberOfConnectedClients() const { return m_numberOfConnectedClients; }
    void setNumberOfConnectedClients(int n);

    void setDelegate(APBSWiFiStatusDelegate *delegate) { m_delegate = delegate; }

    // MAC (normalised) -> client.
    const QMap<QString, APBSClientRef> &connectedClientsDict() const { return m_connected; }
    QList<APBSClientRef> connectedClients() const { return m_connected.values(); }
    QList<APBSClientRef> sortedConnectedClients() const;
    QList<APBSClientRef> activeConnectedClients() const;

    const QMap<QString, APBSClientRef> &dhcpClientsDict() const { return m_dhcp; }
    // Stores the table and fills empty names and addresses of the known clients from it.
    void setDhcpClientsDict(const QMap<QString, APBSClientRef> &table);
    void reevaluateWifiClientsAndDHCPClients();
    void ipAndNameInformationForWiFiClient(APBSClient *client) const;

    // One poll's clients, each with one sample.
    void addNewClients(const QList<APBSClientRef> &clients);
    // Names every client again as a new one would be named, from the saved names as they are
    // now: a name the user's Undo took back (or Redo gave again) shows at once.
    void renameClientsFromSavedNames();

    std::optional<APBSClientNaming::Saved> displayFormatterForMACAddress(const QString &mac) const;
    bool isOwnDevice(const APBSClient &client) const;

    // Ten made-up clients for demonstrations.
    QList<APBSClientRef> simulatedCLients() const;

signals:
    void connectedClientsChanged();
    void statusChanged();

private:
    struct NameAndIcon
    {
        QString name;
        QString iconName;
    };
    // The user's saved name and icon for the client, else this computer's own, else none.
    NameAndIcon savedOrDefaultNameAndIcon(const APBSClient &client) const;

    APBSClientNaming m_naming;
    QString m_wifiNetworkName;
    int m_wifiInterfaceStatus = 3;
    int m_guestWiFiActive = 3;
    int m_numberOfConnectedClients = 0;
    QMap<QString, APBSClientRef> m_connected;
    QMap<QString, APBSClientRef> m_dhcp;
    APBSWiFiStatusDelegate *m_delegate = nullptr;
};
