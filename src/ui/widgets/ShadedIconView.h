#pragma once

#include <QUrl>
#include <QWidget>

class ShadedIconView;
class QMimeData;

class ShadedIconViewDelegate
{
public:
    virtual ~ShadedIconViewDelegate() = default;
    virtual void shadedIconViewMouseUpInside(ShadedIconView *) { }
    virtual void shadedIconViewDidReceiveNewDropAtURL(ShadedIconView *, const QUrl &) { }
};

// One device icon, named by its icon name, that acts as a button and takes image files
// dropped on it. While the pointer is over it the icon lifts with a soft shadow; pressed it
// dims. On a dark ground an icon whose name marks it for a mask ("cibw_") is drawn as a white
// silhouette.
class ShadedIconView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ShadedIconView)
    Q_PROPERTY(QString iconName READ iconName WRITE setIconName NOTIFY iconNameChanged)

public:
    explicit ShadedIconView(QWidget *parent = nullptr);

    QString iconName() const { return m_iconName; }
    void setIconName(const QString &name);

    ShadedIconViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(ShadedIconViewDelegate *delegate) { m_delegate = delegate; }
    bool mouseTrackingActive() const { return m_mouseTrackingActive; }
    void setMouseTrackingActive(bool active);
    bool whiteMode() const { return m_whiteMode; }
    void setWhiteMode(bool on) { m_whiteMode = on; }
    bool hasDarkBackground() const { return m_hasDarkBackground; }
    void setHasDarkBackground(bool dark) { m_hasDarkBackground = dark; }

    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }

    // Whether a drag carries only local files whose content is an image.
    static bool carriesOnlyImageFiles(const QMimeData *data);

signals:
    void iconNameChanged(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setHovered(bool hovered);
    void updateShadow();
    void drawSilhouette(QPainter &painter, const QIcon &icon);

    QString m_iconName;
    ShadedIconViewDelegate *m_delegate = nullptr; // non-owning
    bool m_mouseTrackingActive = true;
    bool m_whiteMode = false;
    bool m_hasDarkBackground = false;
    bool m_hovered = false;
    bool m_pressed = false;
};
