#pragma once

#include "ui/basestation/APWDetailPopoverController.h"

#include <QPointer>
#include <QStringList>
#include <QTableWidget>

// The station's interfaces in a popover, by interface number: name, description, speeds and
// the data received and sent since the monitoring began.
class APWInterfacesViewController : public APWDetailPopoverController
{
    Q_OBJECT

public:
    explicit APWInterfacesViewController(QObject *parent = nullptr)
        : APWDetailPopoverController(parent)
    { }

    QTableWidget *interfacesTableView() const { return m_table; }
    static QStringList columnTitles();
    // The rows as shown, sorted by interface number.
    QList<QStringList> rows() const;

protected:
    QWidget *makeContentView() override;
    void fill() override;
    void contentViewGone() override;

private:
    QPointer<QTableWidget> m_table;
    // The speeds and counters of the rows shown.
    QList<QMetaObject::Connection> m_recordObservations;
};
