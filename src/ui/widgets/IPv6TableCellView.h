#pragma once

#include <QWidget>

class QLineEdit;

// One row of a list of addresses: the address as a line of text the user can select and copy
// (an IPv6 address is too long to type again) but not change.
class IPv6TableCellView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(IPv6TableCellView)

public:
    explicit IPv6TableCellView(QWidget *parent = nullptr);

    QLineEdit *mainTextField() const { return m_mainTextField; }

private:
    QLineEdit *m_mainTextField;
};
