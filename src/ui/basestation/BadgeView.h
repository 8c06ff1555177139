#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

// The tile picture of transfer rates: the application icon with a download and an upload
// badge carrying the rates, or a quit badge while the program quits.
class BadgeView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(BadgeView)

public:
    static constexpr int kStartFontPointSize = 26;

    // One badge as drawn: its image, where, its text and the size the text got.
    struct Badge
    {
        QString imageName;
        QRectF imageRect;
        QString text;
        int fontPointSize = 0;
    };

    explicit BadgeView(const QRect &frame, QWidget *parent = nullptr);

    double downloadRate() const { return m_downloadRate; }
    void setDownloadRate(double rate) { m_downloadRate = rate; }
    double uploadRate() const { return m_uploadRate; }
    void setUploadRate(double rate) { m_uploadRate = rate; }
    bool isQuitting() const { return m_quitting; }
    void setQuitting(bool quitting) { m_quitting = quitting; }

    // The badges over the icon for the current rates, bottom one first.
    QList<Badge> badges() const;
    // The text's bold font size: from 26 points one smaller until it fits the badge image.
    static int fittingFontPointSize(const QString &text, const QSizeF &badgeSize);
    // The picture drawn (the application icon under the badges).
    QImage renderedImage(qreal devicePixelRatio = 2) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void draw(QPainter &painter) const;

    double m_downloadRate = 0.0;
    double m_uploadRate = 0.0;
    bool m_quitting = false;
};
