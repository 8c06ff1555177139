#pragma once

#include <QFrame>
#include <QPointer>

// The one popover of the program: a frame that closes when the user clicks elsewhere,
// anchored below (or beside) a widget, holding one content widget.
class Popover : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY(Popover)

public:
    enum class Edge
    {
        Below,
        Above,
        Right,
        Left
    };

    explicit Popover(QWidget *content, QWidget *parent = nullptr);

    QWidget *contentWidget() const { return m_content; }
    void showRelativeTo(QWidget *anchor, Edge edge = Edge::Below);
    void showRelativeTo(QWidget *anchor, const QRect &anchorRect, Edge edge = Edge::Below);
    bool isShown() const { return isVisible(); }

signals:
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QPointer<QWidget> m_content;
};
