#pragma once

#include "ui/scanner/CommonDatesDateFormatteriPhone.h"

#include <QPointer>
#include <QWidget>

class ExternalAddressLookup;
class Popover;
class QLabel;
class ZQNetworkScan;

// The summary of the shown scan's network in a popover: hosts ever seen and online in the
// last scan, when it was first seen and last scanned, its gateway, internet access with this
// machine's external address (fetched while the popover is open), and its range and subnet.
// A scan without a network shows that the network is unknown. Names from the network are
// plain text. It lives in its popover, which its owner keeps (a Qt child of the owner) and
// which is hidden, not deleted, when it closes: the owner deletes both. Made without an owner,
// it deletes its popover itself.
class NetworkScannerNetworkDetailsViewController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(NetworkScannerNetworkDetailsViewController)

public:
    explicit NetworkScannerNetworkDetailsViewController(QWidget *owner = nullptr);
    ~NetworkScannerNetworkDetailsViewController() override;

    ZQNetworkScan *networkScan() const;
    void setNetworkScan(ZQNetworkScan *scan);
    CommonDatesDateFormatteriPhone &commonDatesFormatter() { return m_commonDatesFormatter; }

    void showDetailsPopoverWithPositioningView(QWidget *view);
    void prepareUI();
    void getExternalIP();
    // Empty: nothing to show at all.
    void updateTableWithDetectedExternalIP(const QString &address);
    void popoverDidClose();
    // The open popover, or nil.
    Popover *popover() const;

    QWidget *defaultView() const { return m_defaultView; }
    QWidget *networkUnknownView() const { return m_networkUnknownView; }
    ExternalAddressLookup *externalAddressLookup() const { return m_lookup; }

    QLabel *networkDetailsHeaderTF() const { return m_networkDetailsHeaderTF; }
    QLabel *hostsFoundTF() const { return m_hostsFoundTF; }
    QLabel *hostsOnlineTF() const { return m_hostsOnlineTF; }
    QLabel *lastScanTF() const { return m_lastScanTF; }
    QLabel *firstSeenTF() const { return m_firstSeenTF; }
    QLabel *gatewayHeaderTF() const { return m_gatewayHeaderTF; }
    QLabel *gatewayStringTF() const { return m_gatewayStringTF; }
    QLabel *gatewayDescriptionTF() const { return m_gatewayDescriptionTF; }
    QLabel *internetConnectionTF() const { return m_internetConnectionTF; }
    QLabel *externalIPTF() const { return m_externalIPTF; }
    QLabel *networkSizeHeaderTF() const { return m_networkSizeHeaderTF; }
    QLabel *startIPTF() const { return m_startIPTF; }
    QLabel *endIPTF() const { return m_endIPTF; }
    QLabel *subnetIPTF() const { return m_subnetIPTF; }

private:
    // The known network's details, or the unknown network's view when there is none.
    void showNetworkScan();

    QPointer<ZQNetworkScan> m_networkScan;
    CommonDatesDateFormatteriPhone m_commonDatesFormatter;
    QPointer<Popover> m_popover;
    bool m_ownsPopover = false; // made without an owner
    ExternalAddressLookup *m_lookup;
    QWidget *m_defaultView;
    QWidget *m_networkUnknownView;
    QLabel *m_networkDetailsHeaderTF;
    QLabel *m_hostsFoundTF;
    QLabel *m_hostsOnlineTF;
    QLabel *m_lastScanTF;
    QLabel *m_firstSeenTF;
    QLabel *m_gatewayHeaderTF;
    QLabel *m_gatewayStringTF;
    QLabel *m_gatewayDescriptionTF;
    QLabel *m_internetConnectionTF;
    QLabel *m_externalIPTF;
    QLabel *m_networkSizeHeaderTF;
    QLabel *m_startIPTF;
    QLabel *m_endIPTF;
    QLabel *m_subnetIPTF;
};
