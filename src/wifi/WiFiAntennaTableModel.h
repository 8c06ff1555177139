#pragma once

#include "model/entities/ZQWSAntenna.h"

#include <QAbstractTableModel>
#include <QPointer>

// A table of access points: SSID, BSSID, channel, current signal and vendor. An access point's
// new measurements repaint its row. Texts are plain (SSIDs come from the air).
class WiFiAntennaTableModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY(WiFiAntennaTableModel)

public:
    enum Column
    {
        SsidColumn,
        BssidColumn,
        ChannelColumn,
        SignalColumn,
        VendorColumn,
        ColumnCount
    };
    // The row's ZQWSAntenna (as QObject *).
    static constexpr int AntennaRole = Qt::UserRole + 1;

    explicit WiFiAntennaTableModel(QObject *parent = nullptr);

    // Shown by BSSID.
    void setAntennas(const QList<ZQWSAntenna *> &antennas);
    QList<ZQWSAntenna *> antennas() const;
    ZQWSAntenna *antennaAt(int row) const;
    int rowOfAntenna(const ZQWSAntenna *antenna) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<QPointer<ZQWSAntenna>> m_rows;
};
