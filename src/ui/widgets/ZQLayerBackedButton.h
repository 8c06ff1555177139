#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QVariant>

class QPainter;
class ZQLayerBackedButton;

class ZQLayerBackedButtonDelegate
{
public:
    virtual ~ZQLayerBackedButtonDelegate() = default;
    virtual void layerBackedButtonWasPressed(ZQLayerBackedButton *) { }
    virtual void layerBackedButtonDoubleClicked(ZQLayerBackedButton *) { }
    virtual void upButtonPressed(ZQLayerBackedButton *) { }
    virtual void downButtonPressed(ZQLayerBackedButton *) { }
    virtual void leftButtonPressed(ZQLayerBackedButton *) { }
    virtual void rightButtonPressed(ZQLayerBackedButton *) { }
};

// The image button of the mode bar: a normal, a selected ("_selected") and a pressed
// ("_highlighted") image, a hover image ("_hover") while the pointer is over it, and a scale
// property the mode bar animates for its focus effect. Control-click (the platform's
// Command-click) reports a double click instead of a press.
class ZQLayerBackedButton : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQLayerBackedButton)
    Q_PROPERTY(qreal scale READ scale WRITE setScale)

public:
    ZQLayerBackedButton(const QRect &frame, ZQLayerBackedButtonDelegate *delegate,
        const QString &imageName, QWidget *parent = nullptr);

    QString imageName() const { return m_imageName; }
    void setImageName(const QString &name);
    QString selectedImageName() const { return m_imageName + QStringLiteral("_selected"); }
    QString highlightedImageName() const { return m_imageName + QStringLiteral("_highlighted"); }
    QString hoverImageName() const { return m_imageName + QStringLiteral("_hover"); }

    int buttonState() const { return m_buttonState; }
    void setButtonState(int state);
    void setButtonState(int state, bool animated);

    QVariant buttonIdentifier() const { return m_buttonIdentifier; }
    void setButtonIdentifier(const QVariant &identifier) { m_buttonIdentifier = identifier; }
    ZQLayerBackedButtonDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQLayerBackedButtonDelegate *delegate) { m_delegate = delegate; }

    // The image currently shown (tests read it).
    QString shownImageName() const { return m_shownImage; }

    qreal scale() const { return m_scale; }
    void setScale(qreal scale);
    // Swells by a tenth and returns within 0.2 s.
    void pulse();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void paintFocusMark(QPainter &p);
    void wasPressed();

    ZQLayerBackedButtonDelegate *m_delegate; // non-owning
    QString m_imageName;
    QString m_shownImage; // the state image; the pressed image is drawn while held
    bool m_hovered = false;
    int m_buttonState = 0;
    QVariant m_buttonIdentifier;
    qreal m_scale = 1.0;
    QSize m_size;
};
