#pragma once

#include "model/entities/ZQNetHost.h"

#include <QPointer>
#include <QWidget>

class QPlainTextEdit;
class ZQNetHost;

// The note of a host's hardware address: shown when the popover opens, written back when it
// closes.
class HostNoteViewController_OSX : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(HostNoteViewController_OSX)

public:
    static inline const QString UpdateNoteInfoNotification = QStringLiteral("updateNoteInfo");

    explicit HostNoteViewController_OSX(QWidget *parent = nullptr);

    ZQNetHost *networkHost() const { return m_networkHost; }
    void setNetworkHost(ZQNetHost *host) { m_networkHost = host; }
    QPlainTextEdit *textView() const { return m_textView; }

    void viewWillAppear();
    // Writes a changed text into the note (made when missing) and saves; false when the save
    // failed. A text left as it was shown stores nothing.
    bool viewWillDisappear();

signals:
    void noteSaveFailed(const QString &reason);

private:
    QPointer<ZQNetHost> m_networkHost;
    QPlainTextEdit *m_textView;
    QString m_shownText; // what the note said when it opened
};
