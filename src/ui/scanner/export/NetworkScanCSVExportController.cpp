/*
 * Runs the CSV export of one scan as a dialog that deletes itself. The user builds an ordered list
 * of columns from a palette, by dragging, double-clicking or typing with completion, and picks a
 * separator, which is stored as soon as it changes. Export hides the dialog and opens the save
 * panel. When that panel finishes, an accepted path goes to startExportAtLocation, and then the
 * dialog closes, which deletes it. The column list is stored at each write attempt and read back
 * in the constructor. Export is enabled only while at least one column is chosen.
 */
#include "ui/scanner/export/NetworkScanCSVExportController.h"

#include "model/entities/NameText.h"
#include "model/entities/ZQNetworkScan.h"
#include "platform/UserDefaults.h"
#include "scan/export/NetworkScanCSVExportDataConverters.h"
#include "scan/export/NetworkScanExport.h"
#include "ui/scanner/export/ExportAlerts.h"
#include "ui/scanner/export/ExportSavePanel.h"
#include "ui/widgets/ErrorTextLabel.h"
#include "ui/widgets/LongWords.h"

#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QStringListModel>
#include <QVBoxLayout>

using Converters = NetworkScanCSVExportDataConverters;

NetworkScanCSVExportController::NetworkScanCSVExportController(QWidget *window)
    : QDialog(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("csvExportDialog"));
    setWindowTitle(tr("Export as CSV"));
    setAttribute(Qt::WA_DeleteOnClose);

    // The columns to write, in order: dragged from the palette, reordered by dragging, removed
    // with Delete or Backspace.
    m_chosen = new QListWidget;
    m_chosen->setObjectName(QStringLiteral("exportStructure"));
    // Left to right with wrapping lays the columns out like words in a line, wrapping to the next
    // row.
    m_chosen->setFlow(QListView::LeftToRight);
    m_chosen->setWrapping(true);
    // Accepts drops from the palette and moves its own items when they are dragged within it.
    m_chosen->setDragDropMode(QAbstractItemView::DragDrop);
    m_chosen->setDefaultDropAction(Qt::MoveAction);
    m_chosen->setSpacing(3);
    m_chosen->setMinimumHeight(64);
    // The filter turns Delete and Backspace into removing the selected columns.
    m_chosen->installEventFilter(this);
    m_palette = new QListWidget;
    m_palette->setObjectName(QStringLiteral("exportStructurePalette"));
    m_palette->setFlow(QListView::LeftToRight);
    m_palette->setWrapping(true);
    // The palette only gives; nothing can be dropped onto it.
    m_palette->setDragDropMode(QAbstractItemView::DragOnly);
    m_palette->setSpacing(3);
    m_palette->setMinimumHeight(64);
    // The palette offers every known column name.
    m_palette->addItems(Converters::allColumnNames());
    connect(m_palette, &QListWidget::itemDoubleClicked, this,
        [this](QListWidgetItem *item) { addColumn(item->text()); });
    // Every insertion and removal updates Export, including drops, deletions and clear().
    connect(m_chosen->model(), &QAbstractItemModel::rowsInserted, this,
        &NetworkScanCSVExportController::updateExportButton);
    connect(m_chosen->model(), &QAbstractItemModel::rowsRemoved, this,
        &NetworkScanCSVExportController::updateExportButton);

    // Typing a column name: completed from the six names, ignoring case and accents.
    m_entry = new QLineEdit;
    m_entry->setObjectName(QStringLiteral("columnEntry"));
    m_entry->setPlaceholderText(tr("Add a column"));
    // The model starts empty and is refilled by updateCompletions on each edit; unfiltered mode
    // shows that list as given, because the matching was already done by completionsForSubstring.
    auto *completer = new QCompleter(new QStringListModel(this), this);
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_entry->setCompleter(completer);
    connect(
        m_entry, &QLineEdit::textEdited, this, &NetworkScanCSVExportController::updateCompletions);
    // Return on a typed name is about that name (the event filter keeps it from the dialog's
    // Export); a completion chosen in the pop-up arrives here as well.
    connect(
        m_entry, &QLineEdit::returnPressed, this, &NetworkScanCSVExportController::takeTypedColumn);
    m_entry->installEventFilter(this);
    // Any edit hides the refusal for the previous name.
    connect(m_entry, &QLineEdit::textEdited, this, [this] { m_entryProblem->hide(); });

    m_entryProblem = new ErrorTextLabel;
    m_entryProblem->setObjectName(QStringLiteral("columnEntryProblem"));
    m_entryProblem->hide();

    m_separator = new QComboBox;
    m_separator->setObjectName(QStringLiteral("separator"));
    m_separator->addItems({ tr("Semicolon (;)"), tr("Comma (,)"), tr("Tab") });
    const int stored = platform::UserDefaults::standard().intValue(SeparatorIndexKey);
    // Any stored value outside 0 to 2 falls back to 0, semicolon: a stored 5 opens on semicolon.
    m_separator->setCurrentIndex(stored >= 0 && stored <= 2 ? int(stored) : 0);
    // Stored on every change, so the choice lasts even if the export is cancelled.
    connect(m_separator, &QComboBox::currentIndexChanged, this,
        [](int index) { platform::UserDefaults::standard().setValue(SeparatorIndexKey, index); });

    auto *reset = new QPushButton(tr("Reset"));
    reset->setObjectName(QStringLiteral("reset"));
    connect(reset, &QPushButton::clicked, this,
        &NetworkScanCSVExportController::resetToDefaultExportStructure);

    auto *buttons = new QDialogButtonBox;
    // accepted() is wired to the save panel rather than to accept(), so the dialog only hides and
    // the panel's handler decides when it closes.
    m_exportButton = buttons->addButton(tr("Export..."), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(
        buttons, &QDialogButtonBox::accepted, this, [this] { showSavePanelInWindow(m_window); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(tr("Columns:"), m_chosen);
    form->addRow(QString(), m_entry);
    form->addRow(QString(), m_entryProblem);
    form->addRow(tr("Drag columns from here:"), m_palette);
    auto *separatorRow = new QHBoxLayout;
    separatorRow->addWidget(m_separator, 1);
    separatorRow->addWidget(reset);
    form->addRow(tr("Separator:"), separatorRow);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(520, 300);

    // Restores the last stored columns; names the converters don't know are dropped by addColumn.
    setExportStructure(platform::UserDefaults::standard().stringListValue(FieldStructureKey));
}

NetworkScanCSVExportController *NetworkScanCSVExportController::startCSVExportOfNetworkScan(
    ZQNetworkScan *scan, QWidget *window)
{
    auto *controller = new NetworkScanCSVExportController(window);
    controller->setNetworkScan(scan);
    controller->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // open() returns at once; the controller deletes itself on close, so the returned pointer is
    // only good until then.
    controller->open();
    return controller;
}

QStringList NetworkScanCSVExportController::exportStructure() const
{
    QStringList names;
    // Row order is column order in the file.
    for (int i = 0; i < m_chosen->count(); ++i)
        names << m_chosen->item(i)->text();
    return names;
}

void NetworkScanCSVExportController::setExportStructure(const QStringList &names)
{
    // Clearing deletes the items and fires rowsRemoved, which updates the button before the names
    // are added again.
    m_chosen->clear();
    for (const QString &name : names)
        addColumn(name);
    updateExportButton();
}

void NetworkScanCSVExportController::addColumn(const QString &name)
{
    // Names the export does not know (a hand-edited setting) are not offered at all.
    if (!Converters::dataAccessorBlockForIdentifier(name))
        return;
    auto *item = new QListWidgetItem(name);
    // Without drop on items, a dragged column lands between two columns instead of on one. Nothing
    // here checks for a name already chosen, so a column can appear twice.
    item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
    m_chosen->addItem(item);
}

void NetworkScanCSVExportController::removeSelectedColumns()
{
    // Deleting the items removes their rows, which fires rowsRemoved and updates Export.
    qDeleteAll(m_chosen->selectedItems());
}

void NetworkScanCSVExportController::takeTypedColumn()
{
    const QString typed = m_entry->text();
    if (typed.isEmpty())
        return;
    // Only the first match is added: when a substring fits two names, the first in the list wins.
    const QStringList matches = Converters::completionsForSubstring(typed);
    if (matches.isEmpty()) {
        // Refused, and left in the field to be mended.
        // What was typed may be long: it wraps under the entry instead of widening the sheet.
        ui::setTextWrappingLongWords(m_entryProblem,
            tr("There is no column named “%1”.").arg(model::escapedForDisplay(typed)));
        m_entryProblem->show();
        return;
    }
    m_entryProblem->hide();
    addColumn(matches.first());
    // Emptied once the key is done with: a completion chosen in the pop-up is written into the
    // entry after this, by the same Return.
    QMetaObject::invokeMethod(m_entry, &QLineEdit::clear, Qt::QueuedConnection);
}

bool NetworkScanCSVExportController::eventFilter(QObject *watched, QEvent *event)
{
    // Only with text in the entry; on an empty entry, Return passes on to the dialog as usual.
    if (watched == m_entry && event->type() == QEvent::KeyPress && !m_entry->text().isEmpty()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            takeTypedColumn();
            // Consumed, so the dialog never sees this Return.
            return true;
        }
    }
    if (watched == m_chosen && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both keys remove every selected column, not just the current one.
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            removeSelectedColumns();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void NetworkScanCSVExportController::updateExportButton()
{
    // Export stays disabled while the list is empty.
    m_exportButton->setEnabled(m_chosen->count() > 0);
}

void NetworkScanCSVExportController::updateCompletions(const QString &typed)
{
    auto *model = static_cast<QStringListModel *>(m_entry->completer()->model());
    // An empty entry gets no completions, so the pop-up does not list every name.
    model->setStringList(
        typed.isEmpty() ? QStringList() : Converters::completionsForSubstring(typed));
}

void NetworkScanCSVExportController::showSavePanelInWindow(QWidget *window)
{
    // The button is already disabled in this case, but this method is public and can be called
    // directly.
    if (exportStructure().isEmpty())
        return;
    // Hidden, not closed: closing would delete this controller before the panel's handler runs.
    hide();
    QFileDialog *panel = ui::exportSavePanel(window, tr("Choose destination for CSV Export"),
        tr("Export"), tr("CSV files (*.csv)"), QStringLiteral("csv"),
        scanexport::proposedFileName(
            tr("Network Scan %1.csv"), m_networkScan ? m_networkScan->scanDate() : QDateTime()));
    // Guarded: the panel deletes itself once closed, and savePanel() then returns null.
    m_savePanel = panel;
    panel->setObjectName(QStringLiteral("csvSavePanel"));
    connect(panel, &QFileDialog::finished, this, [this, panel](int result) {
        const QStringList files = panel->selectedFiles();
        // A cancelled panel, or one with no file, writes nothing.
        if (result == QDialog::Accepted && !files.isEmpty())
            startExportAtLocation(files.first());
        // Closing after either outcome deletes the controller; a failed write has already shown
        // its alert on the window.
        close();
    });
    panel->open();
}

bool NetworkScanCSVExportController::startExportAtLocation(const QString &path)
{
    const QStringList names = exportStructure();
    // Stored before the scan check, so the chosen columns are kept even if the export then fails.
    platform::UserDefaults::standard().setValue(FieldStructureKey, names);
    if (!scanexport::scanStillExists(m_networkScan)) {
        ui::showExportFailure(m_window, tr("The CSV file could not be saved."),
            tr("The scan was deleted while the export was being prepared."));
        return false;
    }
    // The separator comes from the stored index, which matches the combo because every change is
    // saved at once.
    const QByteArray data = scanexport::csvForScan(
        m_networkScan, names, platform::UserDefaults::standard().intValue(SeparatorIndexKey));
    // Written beside the old file and put in its place only when complete.
    QSaveFile file(path);
    // A short write also counts as failure; commit is skipped, and QSaveFile discards its
    // temporary file, so nothing at the path changes.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        ui::showExportFailure(m_window, tr("The CSV file could not be saved."), file.errorString());
        return false;
    }
    // The folder is remembered only after the file is in place.
    ui::rememberExportFolder(path);
    emit exportWritten(path);
    return true;
}

QString NetworkScanCSVExportController::csvSeperatorCharacter() const
{
    // Reads the stored index rather than the combo; the two agree because each change is saved at
    // once.
    return Converters::separatorForIndex(
        platform::UserDefaults::standard().intValue(SeparatorIndexKey));
}

void NetworkScanCSVExportController::resetToDefaultExportStructure()
{
    const QStringList defaults = Converters::defaultExportStructure();
    // Stored at once, without an export.
    platform::UserDefaults::standard().setValue(FieldStructureKey, defaults);
    setExportStructure(defaults);
    platform::UserDefaults::standard().setValue(SeparatorIndexKey, 0);
    // Setting the combo again also stores index 0 through its change signal when the index was not
    // 0.
    m_separator->setCurrentIndex(0);
}

QFileDialog *NetworkScanCSVExportController::savePanel() const
{
    // Null when no panel was opened, or once it has deleted itself.
    return m_savePanel;
}
