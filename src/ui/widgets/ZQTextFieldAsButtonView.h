#pragma once

#include <QWidget>

class ZQTextFieldAsButtonView;

class ZQTextFieldAsButtonViewDelegate
{
public:
    virtual ~ZQTextFieldAsButtonViewDelegate() = default;
    virtual void textFieldAsButtonMouseUpInside(ZQTextFieldAsButtonView *) { }
};

// A one-line text that acts as a button: plain text in the window's text colour, an embossed
// grey while the pointer is over it or while it is pressed, and a call to its delegate when a
// click ends. A text too wide for the view ends in an ellipsis.
class ZQTextFieldAsButtonView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQTextFieldAsButtonView)
    Q_PROPERTY(QString labelText READ labelText WRITE setLabelText NOTIFY labelTextChanged)

public:
    explicit ZQTextFieldAsButtonView(QWidget *parent = nullptr);

    QString labelText() const { return m_labelText; }
    void setLabelText(const QString &text);
    float fontSize() const { return m_fontSize; }
    void setFontSize(float size) { m_fontSize = size; }
    bool onMousOverActive() const { return m_onMousOverActive; }
    void setOnMousOverActive(bool active) { m_onMousOverActive = active; }
    ZQTextFieldAsButtonViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(ZQTextFieldAsButtonViewDelegate *delegate) { m_delegate = delegate; }

    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }

    // "Helvetica Neue" Medium where it is installed, else the system's sans at Medium weight.
    QFont labelFont() const;

signals:
    void labelTextChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_labelText;
    float m_fontSize = 45;
    bool m_onMousOverActive = true;
    ZQTextFieldAsButtonViewDelegate *m_delegate = nullptr; // non-owning
    bool m_hovered = false;
    bool m_pressed = false;
};
