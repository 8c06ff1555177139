#pragma once

#include <QLabel>
#include <QWidget>

// The heading strip above the right pane of the IP tools.
class IPToolsModeSelectorViewController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(IPToolsModeSelectorViewController)

public:
    explicit IPToolsModeSelectorViewController(QWidget *parent = nullptr);
    QSize sizeHint() const override { return { 200, 30 }; }

private:
    QLabel *m_title;
};
