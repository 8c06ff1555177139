#pragma once

#include "model/entities/ZQNetworkScan.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The CSV export of one scan: our own dialog first (the columns, their order, the separator),
// then the save dialog, then the file. The choice is kept in the user defaults. One per
// command; it deletes itself once the file is written or the user has cancelled.
class NetworkScanCSVExportController : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(NetworkScanCSVExportController)

public:
    static inline const QString FieldStructureKey
        = QStringLiteral("pNetworkScanCSVExportFieldStructure");
    static inline const QString SeparatorIndexKey
        = QStringLiteral("pNetworkScanCSVExportSeperatorIndex");

    explicit NetworkScanCSVExportController(QWidget *window);

    // Keeps the scan and opens the column dialog on the window.
    static NetworkScanCSVExportController *startCSVExportOfNetworkScan(
        ZQNetworkScan *scan, QWidget *window);

    ZQNetworkScan *networkScan() const { return m_networkScan; }
    void setNetworkScan(ZQNetworkScan *scan) { m_networkScan = scan; }

    // The save dialog, proposing "Network Scan <date>.csv".
    void showSavePanelInWindow(QWidget *window);
    // Writes the file and keeps the chosen columns. False (with the alert shown) when it could
    // not be written; an old file at the path is then left as it was.
    bool startExportAtLocation(const QString &path);
    QString csvSeperatorCharacter() const;
    void resetToDefaultExportStructure();

    // The chosen columns in order, as the dialog shows them.
    QStringList exportStructure() const;
    void setExportStructure(const QStringList &names);
    QListWidget *exportStructureList() const { return m_chosen; }
    QListWidget *exportStructurePalette() const { return m_palette; }
    QComboBox *separatorChoice() const { return m_separator; }
    QLineEdit *columnEntry() const { return m_entry; }
    QPushButton *exportButton() const { return m_exportButton; }
    QFileDialog *savePanel() const;

signals:
    void exportWritten(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addColumn(const QString &name);
    // The name typed in the entry becomes a column, or is refused with a word under it.
    void takeTypedColumn();
    void removeSelectedColumns();
    void updateExportButton();
    void updateCompletions(const QString &typed);

    // Null once the whole database is deleted; a scan deleted alone stays behind, detached
    // (scanexport::scanStillExists tells).
    QPointer<ZQNetworkScan> m_networkScan;
    QPointer<QWidget> m_window;
    QListWidget *m_chosen;
    QListWidget *m_palette;
    QComboBox *m_separator;
    QLineEdit *m_entry;
    QLabel *m_entryProblem; // under the entry: why a typed name was not taken
    QPushButton *m_exportButton;
    QPointer<QFileDialog> m_savePanel;
};
