#pragma once

#include <QWidget>

class QMimeData;

// A plain area that takes images dragged onto it: image data, or local files that all hold
// images, whenever the drag's source lets them be copied. While such a drag hovers, the area
// is framed by a 5-point grey line; a drop names the dropped file in the window's title, or
// "(no name)" for an image without a file.
class DragAndDropReadyView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(DragAndDropReadyView)

public:
    explicit DragAndDropReadyView(QWidget *parent = nullptr);

    bool isDropTargeted() const { return m_dropTargeted; }
    static bool carriesImage(const QMimeData *data);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static bool acceptable(const QDropEvent *event);
    void setDropTargeted(bool targeted);

    bool m_dropTargeted = false;
};
