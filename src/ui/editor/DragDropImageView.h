#pragma once

#include <QIcon>
#include <QLabel>

class DragDropImageViewDelegate;
class QMimeData;

// Shows an image and takes image files dropped onto it. A drag is taken only when the source
// allows a copy and every URL it carries is a local file whose content is an image; the view
// then shows the first file and hands it to its delegate. A refused drag says why through
// dropRefused; drags the view started itself are ignored.
class DragDropImageView : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY(DragDropImageView)

public:
    explicit DragDropImageView(QWidget *parent = nullptr);

    void setDelegate(DragDropImageViewDelegate *delegate) { m_delegate = delegate; }
    void setImage(const QIcon &image);
    QIcon image() const { return m_image; }

    // Why the drag's content cannot be dropped here, or empty when it can.
    static QString refusalForMimeData(const QMimeData *data);
    // The same for a drag as a whole: its content, and that its source lets it be copied.
    static QString refusalForDrop(const QDropEvent *event);

signals:
    void dropRefused(const QString &reason);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool acceptable(QDropEvent *event) const;

    DragDropImageViewDelegate *m_delegate = nullptr;
    QIcon m_image;
};
