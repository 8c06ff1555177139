#include "ui/scanner/export/SharedPrinter.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrinter>

namespace ui {

QPrinter *sharedPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return &printer;
}

namespace {

QDialog *makeLayoutDialog(QPrinter *printer, QWidget *parent)
{
    auto *dialog = new QDialog(parent);
    dialog->setWindowTitle(QDialog::tr("Page Setup"));
    auto *paper = new QComboBox(dialog);
    paper->setObjectName(QStringLiteral("paperSize"));
    const QPageLayout layout = printer->pageLayout();
    for (const QPageSize::PageSizeId id : { QPageSize::A4, QPageSize::Letter, QPageSize::Legal,
             QPageSize::A3, QPageSize::A5, QPageSize::B5, QPageSize::Executive }) {
        paper->addItem(QPageSize::name(id), int(id));
        if (layout.pageSize().id() == id)
            paper->setCurrentIndex(paper->count() - 1);
    }
    auto *orientation = new QComboBox(dialog);
    orientation->setObjectName(QStringLiteral("orientation"));
    orientation->addItem(QDialog::tr("Portrait"), int(QPageLayout::Portrait));
    orientation->addItem(QDialog::tr("Landscape"), int(QPageLayout::Landscape));
    orientation->setCurrentIndex(layout.orientation() == QPageLayout::Landscape ? 1 : 0);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    auto *form = new QFormLayout(dialog);
    form->addRow(QDialog::tr("Paper size:"), paper);
    form->addRow(QDialog::tr("Orientation:"), orientation);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(dialog, &QDialog::accepted, dialog, [printer, paper, orientation] {
        printer->setPageSize(QPageSize(QPageSize::PageSizeId(paper->currentData().toInt())));
        printer->setPageOrientation(QPageLayout::Orientation(orientation->currentData().toInt()));
    });
    return dialog;
}

} // namespace

QDialog *makePageSetupDialog(QWidget *parent)
{
    QPrinter *printer = sharedPrinter();
    if (printer->outputFormat() == QPrinter::NativeFormat)
        return new QPageSetupDialog(printer, parent);
    return makeLayoutDialog(printer, parent);
}

} // namespace ui
