#include "ui/scanner/export/NetworkScanPlainListExportViewController.h"

#include "model/entities/ZQNetworkScan.h"
#include "platform/DateFormats.h"
#include "scan/export/NetworkScanExport.h"
#include "ui/scanner/export/ExportAlerts.h"
#include "ui/scanner/export/ReportDocument.h"
#include "ui/scanner/export/SharedPrinter.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTimer>

NetworkScanPlainListExportViewController::NetworkScanPlainListExportViewController(
    QWidget *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_templatePath(scanexport::plainPrintTemplatePath())
{ }

NetworkScanPlainListExportViewController::~NetworkScanPlainListExportViewController() = default;

void NetworkScanPlainListExportViewController::startExport()
{
    if (!scanexport::scanStillExists(m_networkScan)) {
        fail(tr("The report could not be made."),
            tr("The scan was deleted while the export was being prepared."));
        return;
    }
    QString html, why;
    if (!scanexport::renderReport(m_networkScan, m_templatePath, &html, &why)) {
        fail(tr("The report could not be made."), why);
        return;
    }
    m_document = std::make_unique<ReportDocument>(QFileInfo(m_templatePath).absolutePath());
    m_document->setHtml(html);
    // The layout finishes on a later turn of the event loop, as a loaded page would.
    QTimer::singleShot(0, this, &NetworkScanPlainListExportViewController::exportViewToPDF);
}

void NetworkScanPlainListExportViewController::exportViewToPDF()
{
    if (!m_document)
        return;
    if (m_showPrintDialoge) {
        printThroughDialog();
        return;
    }
    QString path = m_exportPath;
    if (path.isEmpty())
        path = scanexport::proposedFileName(
            QStringLiteral("%1.pdf"), m_networkScan ? m_networkScan->scanDate() : QDateTime());
    writePdf(path);
}

void NetworkScanPlainListExportViewController::writePdf(const QString &path)
{
    // Written beside the old file and put in its place only when complete: a failure leaves no
    // partial file and the old one as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        fail(tr("The report could not be saved."), file.errorString());
        return;
    }
    {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("TarvikX"));
        writer.setTitle(m_networkScan ? m_networkScan->name() : QString());
        QPageLayout layout = ui::sharedPrinter()->pageLayout();
        layout.setUnits(QPageLayout::Point);
        layout.setMinimumMargins(QMarginsF());
        layout.setMargins(QMarginsF(LeftMargin, TopMargin, RightMargin, BottomMargin));
        writer.setPageLayout(layout);
        if (!paintDocument(m_document.get(), &writer)) {
            file.cancelWriting();
            fail(tr("The report could not be saved."), tr("The PDF could not be started."));
            return;
        }
    }
    if (file.error() != QFileDevice::NoError || !file.commit()) {
        fail(tr("The report could not be saved."), file.errorString());
        return;
    }
    emit exportFinished(path);
    deleteLater();
}

void NetworkScanPlainListExportViewController::printThroughDialog()
{
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPageLayout layout = ui::sharedPrinter()->pageLayout();
    layout.setUnits(QPageLayout::Point);
    m_printer->setPageLayout(layout);
    m_printer->setPageMargins(
        QMarginsF(LeftMargin, TopMargin, RightMargin, BottomMargin), QPageLayout::Point);
    m_printer->setDocName(m_networkScan ? m_networkScan->name() : QString());
    // Saving to a file from the dialog offers the scan date as the name.
    m_printer->setOutputFileName(QString());
    auto *dialog = new QPrintDialog(m_printer.get(), m_window);
    dialog->setObjectName(QStringLiteral("printDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    connect(dialog, &QDialog::finished, this, [this](int result) {
        if (result != QDialog::Accepted) {
            deleteLater();
            return;
        }
        if (!paintDocument(m_document.get(), m_printer.get())) {
            // A printer that cannot start (gone, refusing, a file it cannot make) would
            // otherwise end the command without a word.
            const QString file = m_printer->outputFileName();
            fail(tr("The scan could not be printed."),
                file.isEmpty()
                    ? tr("The printer “%1” could not be started.").arg(m_printer->printerName())
                    : tr("The file “%1” could not be written.").arg(file));
            return;
        }
        emit exportFinished(m_printer->outputFileName());
        deleteLater();
    });
    dialog->open();
}

bool NetworkScanPlainListExportViewController::paintDocument(
    QTextDocument *document, QPagedPaintDevice *device)
{
    QPainter painter;
    if (!painter.begin(device))
        return false;
    // Laid out for the device itself: fonts in points come out at their size on paper. The
    // page is the printable area (inside the margins), filled to its width; the document adds
    // no margins or page numbers of its own.
    document->documentLayout()->setPaintDevice(device);
    document->setDocumentMargin(0);
    const QSizeF page(device->width(), device->height());
    document->setPageSize(page);
    const int pages = document->pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            device->newPage();
        painter.save();
        painter.translate(0, -i * page.height());
        document->drawContents(&painter, QRectF(QPointF(0, i * page.height()), page));
        painter.restore();
    }
    return painter.end();
}

void NetworkScanPlainListExportViewController::fail(const QString &message, const QString &reason)
{
    ui::showExportFailure(m_window, message, reason);
    emit exportFailed(reason);
    deleteLater();
}
