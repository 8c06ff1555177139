#pragma once

#include <QListView>

class DragAndDropCollectionViewDelegate;

// A grid of items that also takes image files dropped onto it, by the rule of the editor's
// large icon (DragDropImageView): only a copy of local files that all hold images. What a drop
// does is its delegate's; the view only hands over the first file. While an acceptable drag
// hovers, the grid is framed in the highlight colour; a refused drag says why through
// dropRefused.
class DragAndDropCollectionView : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY(DragAndDropCollectionView)

public:
    explicit DragAndDropCollectionView(QWidget *parent = nullptr);

    void setDropDelegate(DragAndDropCollectionViewDelegate *delegate) { m_delegate = delegate; }
    bool isDropTargeted() const { return m_dropTargeted; }

signals:
    void dropRefused(const QString &reason);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    // Takes or refuses the drag; answers whether it was taken.
    bool answerDrag(QDropEvent *event);
    void setDropTargeted(bool targeted);

    DragAndDropCollectionViewDelegate *m_delegate = nullptr;
    bool m_dropTargeted = false;
};
