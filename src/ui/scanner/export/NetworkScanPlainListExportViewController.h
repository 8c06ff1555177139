#pragma once

#include "model/entities/ZQNetworkScan.h"

#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>

class QPagedPaintDevice;
class QPrinter;
class QTextDocument;
class QWidget;

// Lays out a scan's printable host list (the report template, filled) and prints it, either
// through the print dialog or straight into a PDF file. One per command; it deletes itself
// once its output is written or the user has cancelled.
class NetworkScanPlainListExportViewController : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(NetworkScanPlainListExportViewController)

public:
    // Page margins in points: top, left, right, bottom.
    static constexpr double TopMargin = 20, LeftMargin = 40, RightMargin = 40, BottomMargin = 20;

    explicit NetworkScanPlainListExportViewController(QWidget *window, QObject *parent = nullptr);
    ~NetworkScanPlainListExportViewController() override;

    ZQNetworkScan *networkScan() const { return m_networkScan; }
    void setNetworkScan(ZQNetworkScan *scan) { m_networkScan = scan; }
    bool showPrintDialoge() const { return m_showPrintDialoge; }
    void setShowPrintDialoge(bool show) { m_showPrintDialoge = show; }
    QString exportPath() const { return m_exportPath; }
    void setExportPath(const QString &path) { m_exportPath = path; }
    // Another report template (tests); the program's own by default.
    void setTemplatePath(const QString &path) { m_templatePath = path; }

    // Fills the template, lays it out and hands it to exportViewToPDF. A template that cannot
    // be read or filled is shown to the user and nothing is written.
    void startExport();
    void exportViewToPDF();

    // Lays the document out on the device's printable area and paints every page; false when
    // the device could not be started (a printer that refuses, a file that cannot be made).
    static bool paintDocument(QTextDocument *document, QPagedPaintDevice *device);
    QTextDocument *document() const { return m_document.get(); }

signals:
    // The output was written (or handed to the printer); the path for a PDF, empty otherwise.
    void exportFinished(const QString &path);
    void exportFailed(const QString &reason);

private:
    void writePdf(const QString &path);
    void printThroughDialog();
    void fail(const QString &message, const QString &reason);

    QPointer<QWidget> m_window;
    // Null once the whole database is deleted; a scan deleted alone stays behind, detached
    // (scanexport::scanStillExists tells).
    QPointer<ZQNetworkScan> m_networkScan;
    bool m_showPrintDialoge = false;
    QString m_exportPath;
    QString m_templatePath;
    std::unique_ptr<QTextDocument> m_document;
    std::unique_ptr<QPrinter> m_printer; // the print dialog's copy of the shared set-up
};
