#pragma once

#include <QStyledItemDelegate>

// Draws one icon of the chooser's grid: its cell ground (selected or not), the image and the
// label under it.
class IconChooserEntryCollectionItem : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(IconChooserEntryCollectionItem)

public:
    static constexpr int CellWidth = 86;
    static constexpr int CellHeight = 98; // the image and two lines of label
    static constexpr int ImageSide = 48;

    explicit IconChooserEntryCollectionItem(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The label under the image in at most two lines of `width`, broken between words where it
    // can; only what does not fit in the second line is elided.
    static QStringList labelLines(const QString &text, const QFont &font, int width);
};
