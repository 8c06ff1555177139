#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A ring of fading fins for indeterminate work, or a pie for determinate progress, in any
// colour. It turns from a timer on the thread that owns it; the "threaded" flag only keeps
// that mode's pace (one turn a second instead of 1.2 s), because widgets paint on the main
// thread alone.
class ZQSpinningProgressIndicator : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQSpinningProgressIndicator)

public:
    enum class Style
    {
        Spinning,
        Bar,
    };

    explicit ZQSpinningProgressIndicator(QWidget *parent = nullptr);
    ~ZQSpinningProgressIndicator() override;

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_isAnimating; }
    bool hasFrameSource() const { return m_timer.isActive(); }

    // The colour set, else the window's text colour, so that a spinner nobody coloured reads
    // on a dark window as on a light one.
    QColor color() const;
    void setColor(const QColor &color);
    QColor backgroundColor() const { return m_backColor; }
    void setBackgroundColor(const QColor &color);
    bool drawsBackground() const { return m_drawBackground; }
    void setDrawsBackground(bool draws);

    bool isIndeterminate() const { return m_isIndeterminate; }
    void setIndeterminate(bool indeterminate);
    double doubleValue() const { return m_currentValue; }
    void setDoubleValue(double value);
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value);

    bool usesThreadedAnimation() const { return m_usesThreadedAnimation; }
    void setUsesThreadedAnimation(bool threaded);
    bool displayWhenStopped() const { return m_displayWhenStopped; }
    void setDisplayedWhenStopped(bool display);

    // Only the spinning style exists; asking for another one is refused and logged.
    bool setStyle(Style style);

    int position() const { return m_position; }
    int numberOfFins() const { return m_numFins; }
    // One animation step: the leading fin moves on (11 follows 0 with twelve fins). At the
    // threaded pace the frame is painted at once, still on the main thread.
    void updateFrame();

    QSize sizeHint() const override { return { 32, 32 }; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void actuallyStartAnimation();
    void actuallyStopAnimation();

    int m_position = 0;
    const int m_numFins = 12;
    bool m_isAnimating = false;
    bool m_isIndeterminate = true;
    double m_currentValue = 0.0;
    double m_maxValue = 100.0;
    QColor m_foreColor; // invalid: the palette's
    QColor m_backColor;
    bool m_drawBackground = false;
    bool m_displayWhenStopped = true;
    bool m_usesThreadedAnimation = false;
    QTimer m_timer;
};
