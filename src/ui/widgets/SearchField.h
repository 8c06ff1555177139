#pragma once

#include <QLineEdit>

// The toolbar's search field: Escape empties it, as it does in any search field of the desktop,
// so the list it filters shows every row again.
class SearchField : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY(SearchField)

public:
    explicit SearchField(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
