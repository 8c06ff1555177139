#pragma once

#include <QPointer>
#include <QWidget>
#include <QWidgetAction>

// A toolbar item: an action with an identifier (its object name), a label and a palette label,
// and optionally a view. `validate` asks the delegate of the toolbar it sits in whether it is
// enabled.
class ZQToolbarItem : public QWidgetAction
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQToolbarItem)

public:
    ZQToolbarItem(const QString &identifier, QObject *parent = nullptr);

    QString identifier() const { return objectName(); }
    QString label() const { return text(); }
    void setLabel(const QString &label) { setText(label); }
    QString paletteLabel() const { return m_paletteLabel; }
    void setPaletteLabel(const QString &label) { m_paletteLabel = label; }

    void validate();

private:
    QString m_paletteLabel;
};

// A view that does not take the first click into an inactive window: that click only brings
// the window forward and reaches neither the view nor the bar it sits in.
class ZQClickThroughView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQClickThroughView)

public:
    explicit ZQClickThroughView(QWidget *parent = nullptr);

    bool acceptsFirstMouse() const { return false; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// A spacer whose width follows a view of the window (so items line up with a split view's
// column): the linked view's width - 16 + leftOffset, never less than -8 (shown as 0 wide).
// Each toolbar showing it gets a view of its own, a ZQClickThroughView.
class ZQToolbarAdaptiveSpaceItem : public ZQToolbarItem
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQToolbarAdaptiveSpaceItem)

public:
    explicit ZQToolbarAdaptiveSpaceItem(const QString &identifier, QObject *parent = nullptr);

    QWidget *linkedView() const { return m_linkedView; }
    void setLinkedView(QWidget *view);
    qint64 leftOffset() const { return m_leftOffset; }
    void setLeftOffset(qint64 offset);

    // The width rule's result (may be negative); stored size without a linked view.
    QSize minSize() const { return m_size; }
    QSize maxSize() const { return m_size; }
    void updateWidth();

protected:
    QWidget *createWidget(QWidget *parent) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_linkedView;
    qint64 m_leftOffset = 0;
    QSize m_size;
    QList<QPointer<QWidget>> m_views;
};
