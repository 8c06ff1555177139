/*
 * Tests the editor's two drop targets by sending them synthetic drag-enter, drag-move and drop
 * events. initTestCase writes a real PNG and a text file named like a PNG into a temporary
 * directory. fill builds mime data for five payloads: the image file, bare image data, the text
 * file, both files, or a remote URL. Each data row states whether the drop is taken. Rendering
 * through shown checks that the hover frame appears and goes away. What a taken drop changes is
 * then checked: the window's title for the ready view, and the paths reported to the delegate for
 * the grid.
 */
#include "ui/IsolatedTestMain.h"
#include "ui/UiTestSupport.h"
#include "ui/editor/DragAndDropCollectionView.h"
#include "ui/editor/DragAndDropCollectionViewDelegate.h"
#include "ui/editor/DragAndDropReadyView.h"

#include <QMimeData>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Keeps every path the grid reports, in order, so a test can see both what was handed over and how
// many times.
struct Drops : DragAndDropCollectionViewDelegate
{
    QStringList files;
    void collectionViewDidReceiveNewImageAtURL(
        DragAndDropCollectionView *, const QString &path) override
    {
        files << path;
    }
};

// What a drag carries, by the rows' names.
enum class Payload
{
    PngFile,
    ImageData,
    TextFile,
    PngAndTextFile,
    RemoteImage,
};

// Renders onto an image filled with white first, so transparent areas compare equal across
// renders.
QImage shown(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

} // namespace

class TestDropViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readyViewTakesCopiedImages_data();
    void readyViewTakesCopiedImages();
    void collectionViewHandsOverImageFiles_data();
    void collectionViewHandsOverImageFiles();

private:
    void fill(QMimeData &data, Payload payload);

    // Holds the two files for the whole run; QTemporaryDir removes the directory when the test
    // object goes away.
    QTemporaryDir m_files;
    QString m_png;
    QString m_text;
};

void TestDropViews::initTestCase()
{
    QVERIFY(m_files.isValid());
    m_png = m_files.filePath(QStringLiteral("drop me.png"));
    QImage pixels(16, 16, QImage::Format_ARGB32);
    pixels.fill(Qt::darkMagenta);
    QVERIFY(pixels.save(m_png));
    m_text = m_files.filePath(QStringLiteral("notes.png")); // named like an image, it is not
    QFile text(m_text);
    QVERIFY(text.open(QIODevice::WriteOnly));
    // The file holds plain text, so only its name looks like an image.
    text.write("198.51.100.21 printer\n");
}

void TestDropViews::fill(QMimeData &data, Payload payload)
{
    switch (payload) {
    case Payload::PngFile:
        data.setUrls({ QUrl::fromLocalFile(m_png) });
        break;
    case Payload::ImageData: {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::cyan);
        data.setImageData(image);
        break;
    }
    case Payload::TextFile:
        data.setUrls({ QUrl::fromLocalFile(m_text) });
        break;
    case Payload::PngAndTextFile:
        data.setUrls({ QUrl::fromLocalFile(m_png), QUrl::fromLocalFile(m_text) });
        break;
    case Payload::RemoteImage:
        data.setUrls({ QUrl(QStringLiteral("http://203.0.113.80/icon.png")) });
        break;
    }
}

void TestDropViews::readyViewTakesCopiedImages_data()
{
    QTest::addColumn<Payload>("payload");
    QTest::addColumn<Qt::DropActions>("allowed");
    QTest::addColumn<QString>("title"); // after the drop; empty: refused
    // Copy is offered along with move; a drag that offers only move is refused.
    const Qt::DropActions copy = Qt::CopyAction | Qt::MoveAction;
    // A taken image file sets the window title to the file's path; bare image data sets "(no
    // name)".
    QTest::newRow("image file") << Payload::PngFile << copy << m_png;
    QTest::newRow("image without a file") << Payload::ImageData << copy << "(no name)";
    QTest::newRow("image file, move only")
        << Payload::PngFile << Qt::DropActions(Qt::MoveAction) << QString();
    QTest::newRow("text file") << Payload::TextFile << copy << QString();
    QTest::newRow("image and text file") << Payload::PngAndTextFile << copy << QString();
    QTest::newRow("remote image") << Payload::RemoteImage << copy << QString();
}

void TestDropViews::readyViewTakesCopiedImages()
{
    QFETCH(Payload, payload);
    QFETCH(Qt::DropActions, allowed);
    QFETCH(QString, title);
    // An empty title in a data row marks a refused drop.
    const bool taken = !title.isEmpty();
    QWidget window;
    window.setWindowTitle(QStringLiteral("untouched"));
    window.resize(120, 90);
    auto *view = new DragAndDropReadyView(&window);
    view->setGeometry(10, 10, 100, 70);
    const QImage idle = shown(*view);
    QMimeData data;
    fill(data, payload);

    // The drag enters at the middle of the 100 by 70 view.
    QDragEnterEvent entering(QPoint(50, 35), allowed, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &entering);
    QCOMPARE(entering.isAccepted(), taken);
    QCOMPARE(view->isDropTargeted(), taken);
    if (taken) {
        // A taken drag is narrowed to copy even though move was offered too.
        QCOMPARE(entering.dropAction(), Qt::CopyAction);
        // A grey frame, 5 points wide, while the drag hovers; the middle stays as it was.
        const QImage hovering = shown(*view);
        // Each of these points lies within 5 pixels of the view's edge: (0,0), (4,35), (50,67) at
        // 3 from the bottom, and (97,2).
        for (const QPoint p : { QPoint(0, 0), QPoint(4, 35), QPoint(50, 67), QPoint(97, 2) }) {
            const QColor c = hovering.pixelColor(p);
            // Grey here means red equals blue, with red strictly between 100 and 160.
            QVERIFY2(c.red() == c.blue() && c.red() > 100 && c.red() < 160,
                qPrintable(uitest::describe(c.rgb())));
        }
        // (6,35) is just inside the frame and (50,35) is the middle, so both keep their idle
        // colour.
        QCOMPARE(hovering.pixelColor(6, 35), idle.pixelColor(6, 35));
        QCOMPARE(hovering.pixelColor(50, 35), idle.pixelColor(50, 35));
        QVERIFY(hovering.save(uitest::screenshotFolder() + QStringLiteral("/drop-ready-view.png")));
    } else {
        QCOMPARE(shown(*view), idle);
    }

    QDropEvent dropping(QPointF(50, 35), allowed, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &dropping);
    QCOMPARE(dropping.isAccepted(), taken);
    // The drop ends the hover, so the frame is gone and the view renders as idle whether or not
    // the drop was taken.
    QVERIFY(!view->isDropTargeted());
    QCOMPARE(shown(*view), idle);
    QCOMPARE(window.windowTitle(), taken ? title : QStringLiteral("untouched"));
}

void TestDropViews::collectionViewHandsOverImageFiles_data()
{
    QTest::addColumn<Payload>("payload");
    QTest::addColumn<bool>("taken");
    QTest::newRow("image file") << Payload::PngFile << true;
    // An icon is made from a file; image data alone has none to hand over.
    QTest::newRow("image without a file") << Payload::ImageData << false;
    QTest::newRow("text file") << Payload::TextFile << false;
    QTest::newRow("image and text file") << Payload::PngAndTextFile << false;
    QTest::newRow("remote image") << Payload::RemoteImage << false;
}

// Over its items or between them, a grid takes image files the way the editor's large icon
// does, frames itself while such a drag hovers, and says why it refuses the others.
void TestDropViews::collectionViewHandsOverImageFiles()
{
    QFETCH(Payload, payload);
    QFETCH(bool, taken);
    QStandardItemModel items;
    for (const char *name : { "router", "printer", "phone" })
        items.appendRow(new QStandardItem(QString::fromLatin1(name)));
    DragAndDropCollectionView grid;
    // Fixed items, as the icon chooser's grid has them.
    grid.setViewMode(QListView::IconMode);
    grid.setMovement(QListView::Static);
    grid.setModel(&items);
    grid.resize(240, 160);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    Drops drops;
    grid.setDropDelegate(&drops);
    QSignalSpy refusals(&grid, &DragAndDropCollectionView::dropRefused);
    QMimeData data;
    fill(data, payload);
    QWidget *area = grid.viewport();
    const QImage idle = shown(grid);

    // One point at the middle of the second item and one in empty space, to cover drops on an item
    // and between items.
    for (const QPoint at : { grid.visualRect(items.index(1, 0)).center(), QPoint(200, 140) }) {
        QDragEnterEvent entering(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Drag events go to the viewport, where a list view receives them.
        QApplication::sendEvent(area, &entering);
        QCOMPARE(entering.isAccepted(), taken);
        QCOMPARE(grid.isDropTargeted(), taken);
        QCOMPARE(shown(grid) != idle, taken);
        QDragMoveEvent moving(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &moving);
        QCOMPARE(moving.isAccepted(), taken);
        QDropEvent dropping(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &dropping);
        QCOMPARE(dropping.isAccepted(), taken);
        QVERIFY(!grid.isDropTargeted());
    }
    // A taken payload is handed over once per drop, so two drops give the PNG path twice.
    QCOMPARE(drops.files, (taken ? QStringList { m_png, m_png } : QStringList {}));
    // dropRefused fires only for refused payloads.
    QCOMPARE(refusals.isEmpty(), taken);
    // Nothing was moved about.
    QCOMPARE(items.rowCount(), 3);
    QCOMPARE(items.item(1)->text(), QStringLiteral("printer"));
}

TARVIK_ISOLATED_TEST_MAIN(TestDropViews)
#include "TestDropViews.moc"
