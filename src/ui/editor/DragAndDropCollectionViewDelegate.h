#pragma once

#include <QString>

class DragAndDropCollectionView;

// Told of an image file dropped onto a DragAndDropCollectionView.
class DragAndDropCollectionViewDelegate
{
public:
    virtual ~DragAndDropCollectionViewDelegate() = default;
    virtual void collectionViewDidReceiveNewImageAtURL(
        DragAndDropCollectionView *view, const QString &filePath)
        = 0;
};
