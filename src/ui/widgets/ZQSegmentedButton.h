#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;

// One segment of a ZQSegmentedButton: its title and the name of the slot it calls on the
// target, `name(ZQSegmentedButton *)`.
struct ZQSegment
{
    QString title;
    QString action;
    bool operator==(const ZQSegment &) const = default;
};

// A push button of segments stacked from the bottom up (segment 0 lowest), each with a title
// that calls its own slot on one target when clicked. The pressed segment is lit while the
// button is held inside it. With one segment it is a plain rounded button with a grey title,
// which Tab reaches (a frame in the highlight colour shows it) and Space or Return presses.
// Its plate, frame and titles are shades of the palette's button colours.
class ZQSegmentedButton : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQSegmentedButton)

public:
    // One "CHECK" segment calling buttonClicked(); logs the proper height when the frame's
    // does not fit the segments.
    explicit ZQSegmentedButton(const QRect &frame, QWidget *parent = nullptr);
    // As a view laid out with its segments given: the height is checked against them.
    ZQSegmentedButton(const QRect &frame, const QList<ZQSegment> &data, QWidget *parent = nullptr);
    // Titles and slot names in step, no height check. A title given twice keeps its first
    // place and its last slot.
    ZQSegmentedButton(const QRect &frame, const QStringList &titles, const QStringList &selectors,
        QObject *target, QWidget *parent = nullptr);

    QList<ZQSegment> data() const { return m_data; }
    void setData(const QList<ZQSegment> &data);
    int numberOfCells() const { return int(m_data.size()); }

    QObject *target() const { return m_target; }
    void setTarget(QObject *target) { m_target = target; }
    int selectedSegment() const { return m_selectedSegment; }
    void setSelectedSegment(int segment);
    int cellHeight() const { return m_cellHeight; }
    void setCellHeight(int height);
    int radius() const { return m_radius; }
    void setRadius(int radius);
    // The frame's colour: the one set, else one drawn from the palette.
    QColor borderColor() const;
    void setBorderColor(const QColor &color);

    // The segment pressed at the last mouse-down of any segmented button; -1 after a release.
    static int pressedSegment() { return s_pressedSegment; }

    // The segment whose hit row holds the point (widget coordinates), -1 for none.
    int segmentAt(const QPointF &point) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void checkHeight();
    // Only a button of one segment takes the keyboard: a key cannot tell the segments apart.
    void updateFocusPolicy();
    void updateTitles();
    void colourTitles();
    void sendAction(int segment);
    // A rectangle given with y growing upwards from the bottom edge, in widget coordinates.
    QRectF fromBottomUp(qreal x, qreal y, qreal w, qreal h) const;

    static int s_pressedSegment;

    QList<ZQSegment> m_data;
    QPointer<QObject> m_target;
    int m_selectedSegment = -1;
    int m_cellHeight = 35;
    int m_radius = 5;
    QColor m_borderColor; // invalid: from the palette
    QList<QLabel *> m_titles; // children, by segment
};
