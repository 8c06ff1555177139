#pragma once

#include <QString>

class DragDropImageView;

// Told of an image file dropped onto a DragDropImageView.
class DragDropImageViewDelegate
{
public:
    virtual ~DragDropImageViewDelegate() = default;
    virtual void imageViewDidReceiveNewImageAtURL(DragDropImageView *view, const QString &filePath)
    {
        Q_UNUSED(view)
        Q_UNUSED(filePath)
    }
};
