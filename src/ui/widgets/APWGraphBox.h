#pragma once

#include <QPixmap>
#include <QWidget>

// The back plate behind a chart: a nine-part image stretched over the whole widget.
class APWGraphBoxBack : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(APWGraphBoxBack)

public:
    explicit APWGraphBoxBack(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The frame that lies over the chart; the pointer goes through it to the chart below.
class APWGraphBoxFront : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(APWGraphBoxFront)

public:
    explicit APWGraphBoxFront(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A framed box for charts: back plate, content widget, front frame, all three as large as the
// box. Charts go into the content widget through addViewToContentView().
class APWGraphBox : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(APWGraphBox)

public:
    explicit APWGraphBox(QWidget *parent = nullptr);
    explicit APWGraphBox(const QRect &frame, QWidget *parent = nullptr);

    // Places the chart over the whole box inside the content widget, above any chart added
    // before. It follows the box's size from then on, except in a direction its size policy
    // fixes.
    void addViewToContentView(QWidget *view);

    QWidget *containerView() const { return m_containerView; }
    void setContainerView(QWidget *view);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void followSize();

    APWGraphBoxBack *m_back;
    QWidget *m_containerView;
    APWGraphBoxFront *m_front;
    QSize m_laidOutSize { 0, 0 }; // the size the charts were last fitted to
};
