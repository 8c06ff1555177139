#pragma once

#include "ui/basestation/APWDetailPopoverController.h"

class APBSRepresentation;

#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTableWidget>

// The station's static port mappings in a popover, as the port-mapping tool reported them.
class APWPortMappingsViewController : public APWDetailPopoverController
{
    Q_OBJECT

public:
    explicit APWPortMappingsViewController(QObject *parent = nullptr)
        : APWDetailPopoverController(parent)
    { }

    QTableWidget *tableView() const { return m_table; }
    // The line under the table: why there are no mappings to show.
    QLabel *messageLabel() const { return m_message; }
    static QStringList columnTitles();
    QList<QStringList> rows() const;
    // What the port-mapping tool's last run left to tell: running, or why it brought nothing.
    // Empty when there is nothing to tell.
    static QString toolStatusText(const APBSRepresentation *apbs);

protected:
    QWidget *makeContentView() override;
    void fill() override;
    void contentViewGone() override
    {
        m_table = nullptr;
        m_message = nullptr;
    }

private:
    QPointer<QTableWidget> m_table;
    QPointer<QLabel> m_message;
};
