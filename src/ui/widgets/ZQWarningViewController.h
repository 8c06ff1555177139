#pragma once

#include <functional>

#include <QWidget>

class QLabel;
class QPushButton;

// A grey banner, a shade off the palette's list ground, with an icon, a text and an action button
// that fills the view it is put in.
class ZQWarningViewController : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(ZQWarningViewController)

public:
    explicit ZQWarningViewController(QWidget *parent = nullptr);

    QLabel *warningLabel() const { return m_warningLabel; }
    QLabel *warningImageView() const { return m_warningImageView; }
    QPushButton *actionButton() const { return m_actionButton; }
    const std::function<void()> &actionBlock() const { return m_actionBlock; }
    void setActionBlock(std::function<void()> block) { m_actionBlock = std::move(block); }

    // Puts the banner into `host`, below `sibling` when one is given (else on top), filling
    // the host edge to edge as the host changes size.
    void autoresizeAndAddToView(QWidget *host, QWidget *sibling = nullptr);

    void actionButtonClicked();

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void shadeGround();

    QLabel *m_warningLabel;
    QLabel *m_warningImageView;
    QPushButton *m_actionButton;
    std::function<void()> m_actionBlock;
};
