#pragma once

#include "basestation/APBSClient.h"
#include "basestation/APBSRepresentation.h"
#include "basestation/APBSWiFiStatus.h"
#include "ui/basestation/RowKeepingModel.h"
#include "ui/editor/EditNameAndIconWindowControllerDelegate.h"

#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

class APWGraphBox;
class APWWiFiClientStrengthPlotView;
class QCheckBox;
class QTableView;

namespace platform {
class UserDefaults;
}

// The clients of a station's Wi-Fi status, one row each in address order. Every cell's value
// (ClientDictionaryRole) is the client's dictionary. Clients coming and going leave the other
// rows, and the selection among them, as they are.
class APWClientsTableModel : public RowKeepingModel
{
    Q_OBJECT

public:
    enum Column
    {
        Name,
        IPAddress,
        Mode,
        Signal,
        Rate,
        Noise,
        ChartColor,
        SignalToNoise,
        Count
    };
    static constexpr int ClientDictionaryRole = Qt::UserRole + 1;
    // The image name of the signal-to-noise quality light.
    static constexpr int SignalToNoiseImageRole = Qt::UserRole + 2;

    explicit APWClientsTableModel(QObject *parent = nullptr);

    void setWiFiStatus(APBSWiFiStatus *status);
    APBSClientRef clientAt(int row) const { return m_clients.value(row); }
    // Takes the status's clients again; the rows of clients still there stay (and keep their
    // selection).
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    QPointer<APBSWiFiStatus> m_status;
    QMetaObject::Connection m_observation;
    QList<APBSClientRef> m_clients;
};

// The row background every client cell draws first: white (or the highlight colour) under a
// faint dark gradient, a white line at the top and dark lines at the bottom and right.
class ZedAdedIzuvuWifiClientCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    static void drawBackground(QPainter *painter, const QStyleOptionViewItem &option);
    // Dark grey text with a white copy one point lower; on a highlighted row the highlighted-text
    // colour alone.
    static void drawEngravedText(QPainter *painter, const QStyleOptionViewItem &option,
        const QString &text, const QFont &font, int height);
    static QVariantMap dictionary(const QModelIndex &index);
    static bool highlighted(const QStyleOptionViewItem &option);
    // The colour of a cell's text: the palette's highlighted-text colour on a selected row.
    static QColor textColor(const QStyleOptionViewItem &option, const QColor &unselected);
    // The width an engraved text needs to be drawn whole, with the cell's margins.
    static int engravedTextWidth(const QString &text, const QFont &font);
    // A cell holding one engraved text: as wide as the text, never below the minimum side.
    static QSize engravedTextCellSize(const QString &text, const QFont &font);
};

class ZedAdedIzuvuWifiClientNameIconCell : public ZedAdedIzuvuWifiClientCell
{
    Q_OBJECT

public:
    using ZedAdedIzuvuWifiClientCell::ZedAdedIzuvuWifiClientCell;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class ZedAdedIzuvuWifiClientIPCell : public ZedAdedIzuvuWifiClientCell
{
    Q_OBJECT

public:
    using ZedAdedIzuvuWifiClientCell::ZedAdedIzuvuWifiClientCell;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class ZedAdedIzuvuWifiClientModeCell : public ZedAdedIzuvuWifiClientCell
{
    Q_OBJECT

public:
    using ZedAdedIzuvuWifiClientCell::ZedAdedIzuvuWifiClientCell;
};

class ZedAdedIzuvuWifiClientRateCell : public ZedAdedIzuvuWifiClientCell
{
    Q_OBJECT

public:
    using ZedAdedIzuvuWifiClientCell::ZedAdedIzuvuWifiClientCell;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// Signal or noise: the number as text, or in traffic-light mode its quality light.
class ZedAdedIzuvuWifiClientQualityCell : public ZedAdedIzuvuWifiClientCell
{
    Q_OBJECT

public:
    using ZedAdedIzuvuWifiClientCell::ZedAdedIzuvuWifiClientCell;
    bool trafficLightMode() const { return m_trafficLightMode; }
    void setTrafficLightMode(bool on) { m_trafficLightMode = on; }
    // What the cell shows for a client dictionary: the image name (traffic-light mode) or the
    // text; the other is empty.
    QString imageNameFor(const QVariantMap &dictionary) const;
    QString textFor(const QVariantMap &dictionary) const;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    virtual QString key() const = 0;
    virtual QString imageNameForValue(int value) const = 0;

private:
    bool m_trafficLightMode = false;
};

class ZedAdedIzuvuWifiClientSignalCell : public ZedAdedIzuvuWifiClientQualityCell
{
    Q_OBJECT

public:
    using ZedAdedIzuvuWifiClientQualityCell::ZedAdedIzuvuWifiClientQualityCell;

protected:
    QString key() const override { return QStringLiteral("signalStrength"); }
    QString imageNameForValue(int value) const override;
};

class ZedAdedIzuvuWifiClientNoiseCell : public ZedAdedIzuvuWifiClientQualityCell
{
    Q_OBJECT

public:
    using ZedAdedIzuvuWifiClientQualityCell::ZedAdedIzuvuWifiClientQualityCell;

protected:
    QString key() const override { return QStringLiteral("signalNoise"); }
    QString imageNameForValue(int value) const override;
};

// Signal-to-noise: the quality light of the difference.
class ZedAdedIzuvuWifiClientSignalToNoiseCell : public ZedAdedIzuvuWifiClientCell
{
    Q_OBJECT

public:
    using ZedAdedIzuvuWifiClientCell::ZedAdedIzuvuWifiClientCell;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class ZedAdedIzuvuWifiClientChartColorCell : public ZedAdedIzuvuWifiClientCell
{
    Q_OBJECT

public:
    using ZedAdedIzuvuWifiClientCell::ZedAdedIzuvuWifiClientCell;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The clients tab: the table of a station's Wi-Fi clients above the chart of their signal.
// The chart highlights the selected client; the context menu renames a client.
class APWClientsController : public QWidget, public EditNameAndIconWindowControllerDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(APWClientsController)

public:
    static inline const QString kSignalTrafficLightKey
        = QStringLiteral("pAPWClientViewTableSignalTrafficLight");
    static inline const QString kNoiseTrafficLightKey
        = QStringLiteral("pAPWClientViewTableNoiseTrafficLight");

    // defaults: the settings the traffic-light switches are read from (the standard store
    // when null).
    explicit APWClientsController(
        QWidget *parent = nullptr, platform::UserDefaults *defaults = nullptr);

    APBSRepresentation *apbsRepresentation() const { return m_representation; }
    void setApbsRepresentation(APBSRepresentation *representation);

    QTableView *wifiClientsTable() const { return m_table; }
    APWClientsTableModel *wifiClientsModel() const { return m_model; }
    APWGraphBox *graphBoxWifiStrength() const { return m_graphBox; }
    APWWiFiClientStrengthPlotView *wifiStrengthPlot() const { return m_plot; }
    ZedAdedIzuvuWifiClientQualityCell *signalCell() const { return m_signalCell; }
    ZedAdedIzuvuWifiClientQualityCell *noiseCell() const { return m_noiseCell; }
    // The switches above the table that show the signal and the noise as quality lights.
    QCheckBox *signalTrafficLightSwitch() const { return m_signalSwitch; }
    QCheckBox *noiseTrafficLightSwitch() const { return m_noiseSwitch; }

    // The client of the selected row, or null.
    APBSClientRef selectedClient() const;
    void displayModeChanged();
    // Opens the name-and-icon editor for the client in the row; a row outside the clients
    // does nothing. Answers whether it opened.
    bool editNameIconOfRow(int row);

    void confirmedNameIconChangeForObject(const editor::EditedObject &object,
        const QString &newName, const QString &newIconName) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Each short column as wide as its title and its widest cell need; the name and the
    // address share the rest of the pane, the name cut first. Only a pane too narrow for the
    // least of them scrolls sideways.
    void fitColumns();

private:
    // The name's icon and the start of its text; an address cut shorter would say nothing.
    static constexpr int kMinimumNameWidth = 100;
    static constexpr int kLeastAddressWidth = 70;
    // The widest a column's title and cells need.
    int neededWidth(int column) const;
    void tableViewSelectionDidChange();
    void applyTrafficLightSettings();
    void showContextMenu(const QPoint &pos);
    void followSavedNames();

    platform::UserDefaults *m_defaults;
    QPointer<APBSRepresentation> m_representation;
    QMetaObject::Connection m_statusReplaced;
    QMetaObject::Connection m_savedNamesChanged; // the main context's changes
    QTableView *m_table;
    APWClientsTableModel *m_model;
    APWGraphBox *m_graphBox;
    APWWiFiClientStrengthPlotView *m_plot;
    ZedAdedIzuvuWifiClientQualityCell *m_signalCell;
    ZedAdedIzuvuWifiClientQualityCell *m_noiseCell;
    QCheckBox *m_signalSwitch;
    QCheckBox *m_noiseSwitch;
};
