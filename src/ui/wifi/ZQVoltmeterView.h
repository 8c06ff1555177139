#pragma once

#include <QVariantAnimation>
#include <QWidget>

// A needle gauge of one access point's signal in percent. The needle turns about a pivot in
// the lower right corner over a quarter dial: 0 % points left (90 degrees), 100 % straight up
// (0 degrees). A change of position with animation turns the needle from its last rotation to
// the new one in half a second, easing out; without animation only the stored position
// changes. Positions outside 0 to 100 % (a not-seen access point reads -1000 dBm) put the
// needle at the end of the dial. A reading also shows its percentage as text; without one (no
// access point to show) the needle rests at the 0 % end and no value is shown.
class ZQVoltmeterView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQVoltmeterView)
    Q_PROPERTY(double pointerPosition READ pointerPosition)

public:
    static constexpr int kAnimationMs = 500;

    explicit ZQVoltmeterView(QWidget *parent = nullptr);

    void setPointerPosition(double percent, bool animated);
    double pointerPosition() const { return m_pointerPosition; }
    // Drops the reading: the needle goes back to rest and the value text goes.
    void clearReading(bool animated);
    bool hasReading() const { return m_hasReading; }
    // The value shown, "62 %"; empty without a reading.
    QString readingText() const;
    // The rotation the needle was last sent to, in degrees.
    double currentPointerRotation() const { return m_currentPointerRotation; }
    // The rotation drawn now (differs from the above while the needle moves).
    double displayedRotation() const { return m_displayedRotation; }
    const QVariantAnimation *pointer() const { return &m_animation; }

    static double rotationForPercent(double percent);

    QSize sizeHint() const override { return { 220, 130 }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void animatePointer(double percent);
    void turnPointerTo(double rotation);
    QPointF pivot() const;
    double radius() const;

    static constexpr double kRestRotation = 90;

    QVariantAnimation m_animation;
    double m_currentPointerRotation = kRestRotation;
    double m_displayedRotation = kRestRotation;
    double m_pointerPosition = 0;
    bool m_hasReading = false;
};
