#pragma once

#include <QPainterPath>
#include <QWidget>

// A capsule progress bar in one translucent black: the outline, and a fill from the left for
// the fraction done.
class ZQMonochromeProgressView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQMonochromeProgressView)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)

public:
    explicit ZQMonochromeProgressView(QWidget *parent = nullptr);

    double progress() const { return m_progress; }
    // A fraction from 0 to 1; anything outside is drawn as the nearer end.
    void setProgress(double progress);

    // A closed capsule through the middles of the edges; a plain rectangle for radius 0.
    static QPainterPath addCapsToPath(const QRectF &rect, qreal radius);

signals:
    void progressChanged(double progress);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_progress = 0;
};
