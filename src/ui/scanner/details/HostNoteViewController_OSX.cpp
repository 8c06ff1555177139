#include "ui/scanner/details/HostNoteViewController_OSX.h"

#include "model/entities/GlobalData.h"
#include "model/entities/ZQMACAddress.h"
#include "model/entities/ZQNetHost.h"
#include "model/entities/ZQNetHostNote.h"
#include "platform/NotificationCenter.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/UndoManager.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <optional>

#include <QPlainTextEdit>
#include <QVBoxLayout>

HostNoteViewController_OSX::HostNoteViewController_OSX(QWidget *parent)
    : QWidget(parent)
    , m_textView(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("hostNote"));
    m_textView->setObjectName(QStringLiteral("noteTextView"));
    m_textView->setPlaceholderText(tr("Note"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_textView);
    resize(260, 160);
}

void HostNoteViewController_OSX::viewWillAppear()
{
    const ZQMACAddress *mac = m_networkHost ? m_networkHost->primaryMACAddress() : nullptr;
    const ZQNetHostNote *note = mac ? mac->note() : nullptr;
    m_shownText = note ? note->text() : QString();
    m_textView->setPlainText(m_shownText);
}

bool HostNoteViewController_OSX::viewWillDisappear()
{
    ZQMACAddress *mac = m_networkHost ? m_networkHost->primaryMACAddress() : nullptr;
    bool saved = true;
    // Only a change is written: a look at the note makes no record, no save and no step to undo.
    if (mac && m_textView->toPlainText() != m_shownText) {
        platform::store::ManagedObjectContext *context
            = GlobalData::sharedInstance()->managedObjectContext();
        const QString address = mac->addressString();
        std::optional<QString> before;
        if (const ZQNetHostNote *note = mac->note())
            before = note->text();
        const std::optional<QString> after = m_textView->toPlainText();
        // The note belongs to the device of the address, whichever scan found it: its step
        // takes it back there, where a scan made since leaves it. The shared record of hosts
        // without an address keeps its note's rows as the step.
        const bool byAddress = !address.isEmpty();
        const platform::store::NamedUndoStep step(context, tr("Edit Note"));
        {
            std::optional<platform::store::UnrecordedChanges> quiet;
            if (byAddress)
                quiet.emplace(context);
            ZQNetHostNote *note = mac->note();
            if (!note) {
                note = context->insertNewObject<ZQNetHostNote>();
                mac->setNote(note);
            }
            note->setText(*after);
        }
        platform::store::UndoManager *undo = context ? context->undoManager() : nullptr;
        if (undo && byAddress) {
            undo->recordStep([address, before, after](platform::store::ManagedObjectContext *here,
                                 bool undone, bool tryOnly) {
                return ZQNetHost::applyNote(here, address, undone ? before : after, tryOnly);
            });
        }
        platform::store::StoreError error;
        saved = context->save(&error);
        if (!saved)
            emit noteSaveFailed(TarvikX_AppDelegate::instance()->saveFailureInUsersWords(error));
    }
    platform::NotificationCenter::defaultCenter().post(UpdateNoteInfoNotification, this);
    return saved;
}
