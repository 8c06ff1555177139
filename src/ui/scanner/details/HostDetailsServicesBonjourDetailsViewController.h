#pragma once

#include "model/entities/ZQNetService.h"

#include <functional>

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class ZQNetService;

// A Bonjour service in detail: name, description, type, host, addresses, port and TXT data,
// and for services another application opens, the address to open and a Connect button.
class HostDetailsServicesBonjourDetailsViewController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(HostDetailsServicesBonjourDetailsViewController)

public:
    static constexpr int GroupRowHeight = 20;
    static constexpr int RowHeight = 34;

    explicit HostDetailsServicesBonjourDetailsViewController(QWidget *parent = nullptr);

    ZQNetService *serviceToWatch() const { return m_serviceToWatch; }
    void setServiceToWatch(ZQNetService *service);
    void syncUI();
    void connectToServiceButtonPressed();
    void setUrlOpener(std::function<void(const QString &)> opener)
    {
        m_urlOpener = std::move(opener);
    }

    const QStringList &rowDataArray() const { return m_rowDataArray; }
    const QSet<int> &groupRowsIndexSet() const { return m_groupRowsIndexSet; }
    QTableWidget *serviceWatchEntrysTable() const { return m_table; }
    QWidget *connectToServiceView() const { return m_connectToServiceView; }
    QLineEdit *connectURLTF() const { return m_connectURLTF; }
    QLabel *connectTypeIconView() const { return m_connectTypeIconView; }
    QString connectTypeIconName() const { return m_connectTypeIconName; }
    QPushButton *connectButton() const { return m_connectButton; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void parseTXTDataOfService();
    void showConnectToServiceView();
    void hideConnectToServiceView();
    void setupConnectToServiceView();

    QPointer<ZQNetService> m_serviceToWatch;
    QStringList m_txtDataArray;
    QStringList m_rowDataArray;
    QSet<int> m_groupRowsIndexSet;
    QTableWidget *m_table;
    QWidget *m_connectToServiceView;
    QLabel *m_connectTypeIconView;
    QString m_connectTypeIconName;
    QLineEdit *m_connectURLTF;
    QPushButton *m_connectButton;
    std::function<void(const QString &)> m_urlOpener;
};
