#pragma once

#include "ui/basestation/APWDetailPopoverController.h"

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
    static QStringList columnTitles();
    QList<QStringList> rows() const;

protected:
    QWidget *makeContentView() override;
    void fill() override;
    void contentViewGone() override { m_table = nullptr; }

private:
    QPointer<QTableWidget> m_table;
};
