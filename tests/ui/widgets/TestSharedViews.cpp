/*
 * Tests the shared widgets and helpers: the graph box, the segmented button, the ui::tree index
 * helpers, the outline views, the multiple-text-fields view, Tab behaviour in several tables, and
 * the basic outline node. Most tests build a widget directly, drive it with QTest or widgettest
 * events, and check its geometry, the pixels returned by shown(), or the calls a target received.
 * The tree tests share the fixed model built by makeTree and find nodes by display text through
 * byName, so names must be unique within each model. SegmentTarget records, in order, which of its
 * slots a segmented button invoked by name.
 */
#include "basestation/APBSClient.h"
#include "basestation/APBSRepresentation.h"
#include "basestation/APBSWiFiStatus.h"
#include "bonjour/BonjourDomains.h"
#include "bonjour/BonjourPublishList.h"
#include "model/entities/EntityFixture.h"
#include "model/entities/ZQWSAntenna.h"
#include "platform/UserDefaults.h"
#include "ui/IsolatedTestMain.h"
#include "ui/basestation/APWClientsController.h"
#include "ui/bonjour/BonjourBrowserDomainEditor.h"
#include "ui/bonjour/BonjourServicePublisherViewController.h"
#include "ui/scanner/details/HostDetailsAbstractViewController.h"
#include "ui/widgets/APWGraphBox.h"
#include "ui/widgets/TreeHelpers.h"
#include "ui/widgets/WidgetTestSupport.h"
#include "ui/widgets/ZQBasicOutliveViewNode.h"
#include "ui/widgets/ZQMultipleTextFieldsOutlineView.h"
#include "ui/widgets/ZQOutlineView.h"
#include "ui/widgets/ZQSegmentedButton.h"
#include "ui/widgets/ZQTableView.h"
#include "ui/wifi/WiFiScannerDetailController.h"
#include "wifi/WiFiAntennaTableModel.h"

#include <functional>

#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace widgettest;
using ui::tree::IndexPath;

namespace {

// A chart stand-in: a flat colour that counts the clicks it gets.
class Chart : public QWidget
{
public:
    // Fills itself with the given colour through the palette, so pixels in a capture show which
    // chart is visible at a point.
    Chart(const QColor &colour)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, colour);
        setPalette(p);
    }
    int clicks = 0;

protected:
    // Counts every press it receives, whatever the button.
    void mousePressEvent(QMouseEvent *) override { ++clicks; }
};

} // namespace

// Receives the segmented button's actions.
class SegmentTarget : public QObject
{
    Q_OBJECT
public:
    // Slot names in the order they were called; the segmented button is given these names as its
    // action strings.
    QStringList calls;
public slots:
    void first(ZQSegmentedButton *) { calls << "first"; }
    void second(ZQSegmentedButton *) { calls << "second"; }
    void third(ZQSegmentedButton *) { calls << "third"; }
};

class TestSharedViews : public QObject
{
    Q_OBJECT

private slots:
    void graphBoxCornersKeepTheirSizeWhenResized();
    void graphBoxStacksChartsUnderItsFrame();

    void segmentedButtonHits_data();
    void segmentedButtonHits();
    void segmentedButtonHeightCheck_data();
    void segmentedButtonHeightCheck();
    void segmentedButtonDragOutAndBack();
    void segmentedButtonReleaseOutside();
    void segmentedButtonTitlesFollowTheGivenOrder();
    void segmentedButtonTakesTheKeyboard();

    void insertionPoint_data();
    void insertionPoint();
    void descendantsOfNodes_data();
    void descendantsOfNodes();
    void relativesAndWalks();
    void nodeForObjectIsByIdentity();
    void selectParent();

    void outlineReopensGroupsAfterReset();
    void outlineIndentsAndTakesKeys();
    void outlineKeysPassOverHeadings_data();
    void outlineKeysPassOverHeadings();
    void textFieldsStandFromTheTop();
    void tabLeavesATable_data();
    void tabLeavesATable();
    void basicNode();

private:
    // The model is parented to the test object, so every call adds a model that lives until the
    // test object is destroyed.
    QStandardItemModel *makeTree();
};

void TestSharedViews::graphBoxCornersKeepTheirSizeWhenResized()
{
    APWGraphBox box(QRect(0, 0, 120, 90));
    const QImage small = shown(box);
    box.resize(300, 200);
    const QImage large = shown(box);
    QVERIFY(saveScreenshot(box, "graph-box-empty.png"));

    // Corners are compared as 32 × 32 blocks, taken from the same corner of each image.
    const int edge = 32;
    // Every corner is the same 32 x 32 drawing at both sizes.
    QVERIFY(sameBlock(small, QRect(0, 0, edge, edge), large, QRect(0, 0, edge, edge)));
    QVERIFY(sameBlock(
        small, QRect(120 - edge, 0, edge, edge), large, QRect(300 - edge, 0, edge, edge)));
    QVERIFY(
        sameBlock(small, QRect(0, 90 - edge, edge, edge), large, QRect(0, 200 - edge, edge, edge)));
    QVERIFY(sameBlock(small, QRect(120 - edge, 90 - edge, edge, edge), large,
        QRect(300 - edge, 200 - edge, edge, edge)));
    // The outline runs along the new edges, not the old ones.
    QCOMPARE(large.pixel(150, 0), small.pixel(60, 0));
    QCOMPARE(large.pixel(299, 100), small.pixel(119, 45));
    // The edge pixel differs from the centre pixel, so the outline is drawn in a different colour
    // from the plate.
    QVERIFY(large.pixel(150, 0) != large.pixel(150, 100));
    // The plate is drawn: the centre is not the white ground.
    QVERIFY(large.pixel(150, 100) != qRgb(255, 255, 255));
}

void TestSharedViews::graphBoxStacksChartsUnderItsFrame()
{
    APWGraphBox box(QRect(0, 0, 200, 120));
    auto *lower = new Chart(Qt::red);
    auto *upper = new Chart(Qt::blue);
    auto *fixed = new Chart(Qt::green);
    box.addViewToContentView(lower);
    box.addViewToContentView(upper);
    // Once the box grows from 200 × 120 to 400 × 240, this 100 × 120 chart must measure 300 × 240.
    // It grows by the same 200 × 120 as the box, rather than filling it.
    upper->resize(100, 120); // the lower chart shows on the right half
    fixed->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    box.addViewToContentView(fixed);
    // The fixed-size chart is set to 20 × 20 and must keep that size when the box grows.
    fixed->resize(20, 20);

    box.resize(400, 240);
    QVERIFY(saveScreenshot(box, "graph-box-two-charts.png"));
    const QImage image = shown(box);
    // Charts follow the box; the one with a fixed size keeps it.
    QCOMPARE(lower->geometry(), QRect(0, 0, 400, 240));
    QCOMPARE(upper->size(), QSize(300, 240));
    QCOMPARE(fixed->size(), QSize(20, 20));
    // At x = 350 the point lies past the upper chart's 300-point width, so the lower red chart
    // shows. At x = 150 the point is inside the upper blue chart.
    QCOMPARE(image.pixel(350, 120), QColor(Qt::red).rgb());
    QCOMPARE(image.pixel(150, 120), QColor(Qt::blue).rgb());
    // The frame lies over the charts at the edge.
    QVERIFY(image.pixel(200, 0) != QColor(Qt::blue).rgb());
    QVERIFY(image.pixel(399, 120) != QColor(Qt::red).rgb());

    // A click goes through the frame to the topmost chart under the pointer.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Through the window, as the pointer comes: it picks the widget under the point.
    QTest::mouseClick(box.windowHandle(), Qt::LeftButton, {}, QPoint(150, 120));
    QTest::mouseClick(box.windowHandle(), Qt::LeftButton, {}, QPoint(390, 230));
    QCOMPARE(upper->clicks, 1);
    QCOMPARE(lower->clicks, 1);
}

void TestSharedViews::segmentedButtonHits_data()
{
    // segments is the segment count, y is the click height, and sent is the slot expected to
    // receive the click.
    QTest::addColumn<int>("segments");
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("sent");
    // Rows of 37 points from the bottom; the topmost one reaches the top edge.
    QTest::newRow("one, top edge") << 1 << 0 << "first";
    QTest::newRow("one, bottom edge") << 1 << 37 << "first";
    QTest::newRow("two, top edge") << 2 << 0 << "second";
    QTest::newRow("two, last of upper") << 2 << 37 << "second";
    QTest::newRow("two, first of lower") << 2 << 38 << "first";
    QTest::newRow("two, bottom edge") << 2 << 74 << "first";
    QTest::newRow("three, middle top") << 3 << 38 << "second";
    QTest::newRow("three, middle foot") << 3 << 74 << "second";
    QTest::newRow("three, lowest") << 3 << 75 << "first";
    QTest::newRow("three, top") << 3 << 37 << "third";
}

void TestSharedViews::segmentedButtonHits()
{
    QFETCH(int, segments);
    QFETCH(int, y);
    QFETCH(QString, sent);
    SegmentTarget target;
    const QStringList actions { "first", "second", "third" };
    const QStringList titles { "One", "Two", "Three" };
    ZQSegmentedButton button(QRect(0, 0, 120, 37 * segments + 1), titles.mid(0, segments),
        actions.mid(0, segments), &target);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(60, y));
    QCOMPARE(target.calls, QStringList { sent });
    // After a click, no segment stays selected and the class-wide pressed segment is reset to -1.
    QCOMPARE(button.selectedSegment(), -1);
    QCOMPARE(ZQSegmentedButton::pressedSegment(), -1);
}

void TestSharedViews::segmentedButtonHeightCheck_data()
{
    QTest::addColumn<int>("segments");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("logged");
    // The proper height is 37 × segments + 1, which gives 38 and 75. A mismatch logs the proper
    // height, but the frame height is kept as given.
    QTest::newRow("one fits") << 1 << 38 << "";
    QTest::newRow("one too tall") << 1 << 40 << "38";
    QTest::newRow("two fit") << 2 << 75 << "";
    QTest::newRow("two too short") << 2 << 70 << "75";
}

void TestSharedViews::segmentedButtonHeightCheck()
{
    QFETCH(int, segments);
    QFETCH(int, height);
    QFETCH(QString, logged);
    // With no expected message, any warning fails the row; otherwise exactly the one warning is
    // expected.
    if (logged.isEmpty())
        QTest::failOnWarning(QRegularExpression(".*"));
    else
        QTest::ignoreMessage(QtWarningMsg,
            qPrintable("The height doesn't match to the cellHeight. The proper height would be "
                + logged));
    const QRect frame(0, 0, 100, height);
    if (segments == 1) {
        ZQSegmentedButton button(frame);
        QCOMPARE(button.height(), height);
    } else {
        // The pairs constructor takes a title and an action for each segment.
        ZQSegmentedButton button(frame, { { "A", "first" }, { "B", "second" } });
        QCOMPARE(button.height(), height);
    }
}

void TestSharedViews::segmentedButtonDragOutAndBack()
{
    SegmentTarget target;
    ZQSegmentedButton button(
        QRect(0, 0, 120, 75), { "Low", "High" }, { "first", "second" }, &target);
    button.show();
    const QPoint inUpper(60, 10);
    const QImage idle = shown(button);

    // y = 10 of a 75-point button falls in the upper row, which is segment 1.
    sendMouse(&button, QEvent::MouseButtonPress, inUpper);
    QCOMPARE(button.selectedSegment(), 1);
    const QImage lit = shown(button);
    QVERIFY(saveScreenshot(button, "segmented-button-pressed.png"));
    // The pressed segment is lit to grey 247 at x = 5, and the idle drawing is darker there.
    QCOMPARE(qGray(lit.pixel(5, 10)), 247);
    QVERIFY(qGray(idle.pixel(5, 10)) < 247);

    // Dragging above the button clears the selection and the drawing goes back to idle.
    sendMouse(&button, QEvent::MouseMove, QPoint(60, -30));
    QCOMPARE(button.selectedSegment(), -1);
    QCOMPARE(shown(button), idle);

    // Back in, over the other segment: the first pressed one lights and is sent.
    sendMouse(&button, QEvent::MouseMove, QPoint(60, 60));
    // Over the lower segment, the lit segment is still 1, the one first pressed.
    QCOMPARE(button.selectedSegment(), 1);
    sendMouse(&button, QEvent::MouseButtonRelease, QPoint(60, 60), Qt::NoButton);
    QCOMPARE(target.calls, QStringList { "second" });
    QCOMPARE(button.selectedSegment(), -1);
    QCOMPARE(shown(button), idle);
}

void TestSharedViews::segmentedButtonReleaseOutside()
{
    SegmentTarget target;
    ZQSegmentedButton button(QRect(0, 0, 120, 38), { "OK" }, { "first" }, &target);
    button.show();
    sendMouse(&button, QEvent::MouseButtonPress, QPoint(60, 20));
    // pressedSegment is class-wide and is 0 while this button's only segment is held down.
    QCOMPARE(ZQSegmentedButton::pressedSegment(), 0);
    // Releasing outside the button sends nothing and clears both the selection and the pressed
    // segment.
    sendMouse(&button, QEvent::MouseButtonRelease, QPoint(200, 20), Qt::NoButton);
    QVERIFY(target.calls.isEmpty());
    QCOMPARE(button.selectedSegment(), -1);
    QCOMPARE(ZQSegmentedButton::pressedSegment(), -1);

    // A target without the named slot gets nothing, and nothing breaks.
    button.setData({ { "OK", "missing" } });
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(60, 20));
    QVERIFY(target.calls.isEmpty());
}

void TestSharedViews::segmentedButtonTitlesFollowTheGivenOrder()
{
    ZQSegmentedButton button(QRect(0, 0, 120, 112), { "Zulu", "Alpha", "Mike" },
        { "first", "second", "third" }, nullptr);
    QStringList bottomUp;
    QList<QLabel *> labels = button.findChildren<QLabel *>();
    // Sorts by y, largest first, so the bottom label comes first. Only labels visible within the
    // button count, which leaves out any hidden ones.
    std::sort(labels.begin(), labels.end(), [](QLabel *a, QLabel *b) { return a->y() > b->y(); });
    for (QLabel *label : labels) {
        if (label->isVisibleTo(&button))
            bottomUp << label->text();
    }
    // The first title given ends up in the lowest segment.
    QCOMPARE(bottomUp, QStringList({ "Zulu", "Alpha", "Mike" }));
}

// A (A1, A2, A3 an empty group), B a leaf, C (C1 (C11)).
QStandardItemModel *TestSharedViews::makeTree()
{
    auto *model = new QStandardItemModel(this);
    auto group = [](const char *name) { return new QStandardItem(QString::fromLatin1(name)); };
    auto leaf = [](const char *name) {
        auto *item = new QStandardItem(QString::fromLatin1(name));
        // ItemNeverHasChildren marks an item as a leaf. Group items lack it, so A3 counts as a
        // group even though it has no rows.
        item->setFlags(item->flags() | Qt::ItemNeverHasChildren);
        return item;
    };
    QStandardItem *a = group("A");
    a->appendRow(leaf("A1"));
    a->appendRow(leaf("A2"));
    a->appendRow(group("A3"));
    QStandardItem *c = group("C");
    QStandardItem *c1 = group("C1");
    c1->appendRow(leaf("C11"));
    c->appendRow(c1);
    model->appendRow(a);
    model->appendRow(leaf("B"));
    model->appendRow(c);
    return model;
}

namespace {

// The display text of each index, keeping the order of the list.
QStringList names(const QList<QModelIndex> &nodes)
{
    QStringList out;
    for (const QModelIndex &n : nodes)
        out << n.data().toString();
    return out;
}

// Returns the first node in flattened tree order with that display text, or an invalid index when
// there is none.
QModelIndex byName(const QAbstractItemModel *model, const QString &name)
{
    for (const QModelIndex &n : ui::tree::flattenedNodes(model)) {
        if (n.data().toString() == name)
            return n;
    }
    return {};
}

} // namespace

// A button of one segment is reached by Tab, shows that it has the keyboard, and Space or
// Return presses it; one of several segments stays out of the tab order.
void TestSharedViews::segmentedButtonTakesTheKeyboard()
{
    SegmentTarget target;
    QWidget window;
    auto *one
        = new ZQSegmentedButton(QRect(0, 0, 90, 35), { "Wake" }, { "first" }, &target, &window);
    auto *two = new ZQSegmentedButton(
        QRect(100, 0, 90, 73), { "One", "Two" }, { "first", "second" }, &target, &window);
    window.resize(200, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The one-segment button takes Tab focus; the two-segment button takes no focus at all.
    QCOMPARE(one->focusPolicy(), Qt::TabFocus);
    QCOMPARE(two->focusPolicy(), Qt::NoFocus);
    one->clearFocus(); // the window gave it the keyboard as it opened
    const QImage unfocused = one->grab().toImage();
    one->setFocus(Qt::TabFocusReason);
    QVERIFY(one->hasFocus());
    // Taking the keyboard changes how the button is drawn.
    QVERIFY(one->grab().toImage() != unfocused);

    QTest::keyClick(one, Qt::Key_Space);
    QTest::keyClick(one, Qt::Key_Return);
    QTest::keyClick(one, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(one, Qt::Key_Return, Qt::ControlModifier); // not a press
    QTest::keyClick(one, Qt::Key_A);
    // Space, Return and keypad Enter each press the button once; Control+Return and A do nothing.
    QCOMPARE(target.calls, QStringList({ "first", "first", "first" }));
    QTest::keyClick(two, Qt::Key_Space);
    // The two-segment button gets no press from Space either.
    QCOMPARE(target.calls.size(), 3);

    // Given more segments later, the button leaves the tab order.
    one->setData({ { "A", "first" }, { "B", "second" } });
    QCOMPARE(one->focusPolicy(), Qt::NoFocus);
}

void TestSharedViews::insertionPoint_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<IndexPath>("expected");
    // Nothing selected gives {3}, one past the last top-level row. A selected group gives the
    // position of its first child, even when it is empty: A3 gives {0, 2, 0}. A selected leaf
    // gives the position just after it.
    QTest::newRow("nothing: end of top level") << QStringList {} << IndexPath { 3 };
    QTest::newRow("group: its first child") << QStringList { "A" } << IndexPath { 0, 0 };
    QTest::newRow("empty group: its first child") << QStringList { "A3" } << IndexPath { 0, 2, 0 };
    QTest::newRow("top-level leaf: after it") << QStringList { "B" } << IndexPath { 2 };
    QTest::newRow("inner leaf: after it") << QStringList { "A1" } << IndexPath { 0, 1 };
    // The point follows C1 at {2, 0}, the selection that comes later in tree order, not A2, which
    // was selected later.
    QTest::newRow("several: after the last") << QStringList { "C1", "A2" } << IndexPath { 2, 1 };
}

void TestSharedViews::insertionPoint()
{
    QFETCH(QStringList, selected);
    QFETCH(IndexPath, expected);
    QStandardItemModel *model = makeTree();
    QItemSelectionModel selection(model);
    for (const QString &name : selected)
        selection.select(byName(model, name), QItemSelectionModel::Select);
    QCOMPARE(ui::tree::indexPathForInsertion(&selection), expected);
}

void TestSharedViews::descendantsOfNodes_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QStringList>("all");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("leaves");
    // descendants lists every node below in tree order. groupDescendants keeps those without the
    // leaf flag, and leafDescendants keeps those with it.
    QTest::newRow("A") << "A" << QStringList { "A1", "A2", "A3" } << QStringList { "A3" }
                       << QStringList { "A1", "A2" };
    QTest::newRow("C") << "C" << QStringList { "C1", "C11" } << QStringList { "C1" }
                       << QStringList { "C11" };
    QTest::newRow("C1, only leaves below")
        << "C1" << QStringList { "C11" } << QStringList {} << QStringList { "C11" };
    QTest::newRow("leaf B") << "B" << QStringList {} << QStringList {} << QStringList {};
}

void TestSharedViews::descendantsOfNodes()
{
    QFETCH(QString, node);
    QFETCH(QStringList, all);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, leaves);
    QStandardItemModel *model = makeTree();
    const QModelIndex n = byName(model, node);
    QCOMPARE(names(ui::tree::descendants(n)), all);
    QCOMPARE(names(ui::tree::groupDescendants(n)), groups);
    QCOMPARE(names(ui::tree::leafDescendants(n)), leaves);
    // Every node that descendants returns must also pass isDescendantOfNode.
    for (const QModelIndex &d : ui::tree::descendants(n))
        QVERIFY(ui::tree::isDescendantOfNode(d, n));
}

void TestSharedViews::relativesAndWalks()
{
    using namespace ui::tree;
    QStandardItemModel *model = makeTree();
    // The flattened order is depth-first, with each parent before its children.
    QCOMPARE(names(flattenedNodes(model)),
        QStringList({ "A", "A1", "A2", "A3", "B", "C", "C1", "C11" }));
    QCOMPARE(names(rootNodes(model)), QStringList({ "A", "B", "C" }));
    QCOMPARE(nodeAtIndexPath(model, { 2, 0, 0 }).data().toString(), QString("C11"));
    // A path that runs past the existing rows gives an invalid index.
    QVERIFY(!nodeAtIndexPath(model, { 2, 5 }).isValid());

    const QModelIndex a1 = byName(model, "A1");
    const QModelIndex a3 = byName(model, "A3");
    const QModelIndex b = byName(model, "B");
    const QModelIndex c11 = byName(model, "C11");
    QCOMPARE(nextSiblingOfNode(a1).data().toString(), QString("A2"));
    QVERIFY(!nextSiblingOfNode(a3).isValid());
    QCOMPARE(names(siblings(a1)), QStringList({ "A1", "A2", "A3" }));
    // A node counts as its own sibling, and all top-level nodes are siblings of each other.
    QVERIFY(isSiblingOfNode(a1, a1));
    QVERIFY(isSiblingOfNode(b, byName(model, "A")));
    QVERIFY(!isSiblingOfNode(a1, b));
    QVERIFY(!isDescendantOfNode(c11, byName(model, "A")));
    QVERIFY(isSiblingOfOrDescendantOfNode(c11, byName(model, "C")));
    QVERIFY(!isSiblingOfOrDescendantOfNode(a1, byName(model, "C")));

    // From A1 at {0, 0}, the adjacent path is {0, 1}, and the next sibling path is {0, 3}, just
    // past A3. For a group, nextChildIndexPath is the end of its children: {0, 3} for A and {0, 2,
    // 0} for the empty A3. For the leaf B it is the end of its own level, {3}.
    QCOMPARE(adjacentIndexPath(a1), IndexPath({ 0, 1 }));
    QCOMPARE(nextSiblingIndexPath(a1), IndexPath({ 0, 3 }));
    QCOMPARE(nextChildIndexPath(byName(model, "A")), IndexPath({ 0, 3 }));
    QCOMPARE(nextChildIndexPath(a3), IndexPath({ 0, 2, 0 }));
    QCOMPARE(nextChildIndexPath(b), IndexPath({ 3 }));
    // Replaces the entry at position 1 of the path with 7 and keeps the other entries.
    QCOMPARE(indexPathByReplacingIndexAtPosition({ 2, 0, 0 }, 1, 7), IndexPath({ 2, 7, 0 }));
}

void TestSharedViews::nodeForObjectIsByIdentity()
{
    QStandardItemModel *model = makeTree();
    QObject stored;
    stored.setObjectName("twin");
    QObject twin;
    twin.setObjectName("twin");
    // The object pointer is stored in the user role of C11, which the lookups read.
    model->setData(byName(model, "C11"), QVariant::fromValue(&stored), Qt::UserRole);
    QCOMPARE(ui::tree::treeNodeForObject(model, &stored).data().toString(), QString("C11"));
    // twin has the same object name but is a different object, so it is not found: the match is by
    // pointer.
    QVERIFY(!ui::tree::treeNodeForObject(model, &twin).isValid());
    const QList<QObject *> content = ui::tree::flattenedContent(model);
    // One entry per node, eight in all, with C11's stored object last in tree order.
    QCOMPARE(content.size(), 8);
    QCOMPARE(content.last(), &stored);
}

void TestSharedViews::selectParent()
{
    QStandardItemModel *model = makeTree();
    QItemSelectionModel selection(model);
    // An empty selection stays empty.
    ui::tree::selectParentFromSelection(&selection);
    QVERIFY(!selection.hasSelection());

    selection.select(byName(model, "C11"), QItemSelectionModel::Select);
    selection.select(byName(model, "B"), QItemSelectionModel::Select);
    // The first selected node in tree order is B, a top-level node: nothing stays selected.
    ui::tree::selectParentFromSelection(&selection);
    QVERIFY(!selection.hasSelection());

    selection.select(byName(model, "C11"), QItemSelectionModel::Select);
    ui::tree::selectParentFromSelection(&selection);
    // The single selected C11 is replaced by its parent, C1.
    QCOMPARE(names(ui::tree::selectedNodes(&selection)), QStringList { "C1" });
    ui::tree::selectNone(&selection);
    QVERIFY(!selection.hasSelection());
}

void TestSharedViews::outlineReopensGroupsAfterReset()
{
    // G1 (G1a (leaf)) open in the model; G2 closed, with G2a open in the model.
    QStandardItemModel source;
    QHash<int, QByteArray> roles = source.roleNames();
    const int expandedRole = Qt::UserRole + 7;
    // The custom role is registered under the name isExpanded, and the outline view takes its open
    // state from it.
    roles.insert(expandedRole, "isExpanded");
    source.setItemRoleNames(roles);
    auto group = [&](const char *name, bool open) {
        auto *item = new QStandardItem(QString::fromLatin1(name));
        item->setData(open, expandedRole);
        return item;
    };
    QStandardItem *g1 = group("G1", true);
    QStandardItem *g1a = group("G1a", true);
    g1a->appendRow(new QStandardItem("leaf"));
    g1->appendRow(g1a);
    QStandardItem *g2 = group("G2", false);
    QStandardItem *g2a = group("G2a", true);
    g2a->appendRow(new QStandardItem("leaf"));
    g2->appendRow(g2a);
    source.appendRow(g1);
    source.appendRow(g2);
    QIdentityProxyModel proxy;
    // An identity proxy, so that setting the same source again resets the proxy model.
    proxy.setSourceModel(&source);

    ZQOutlineView view;
    view.setModel(&proxy);
    auto node = [&](QStandardItem *item) { return proxy.mapFromSource(item->index()); };
    auto openState = [&] {
        return QList<bool> { view.isExpanded(node(g1)), view.isExpanded(node(g1a)),
            view.isExpanded(node(g2)), view.isExpanded(node(g2a)) };
    };
    // G2a is open in the model but shows closed, because its parent G2 is closed.
    const QList<bool> fromModel { true, true, false, false };
    QCOMPARE(openState(), fromModel);

    // The user closes G1 and opens G2; a reset brings back what the model says.
    view.collapse(node(g1));
    view.expand(node(g2));
    // Setting the same source again resets the model the view sees.
    proxy.setSourceModel(&source);
    QCOMPARE(openState(), fromModel);
}

void TestSharedViews::outlineIndentsAndTakesKeys()
{
    QStandardItemModel *model = makeTree();
    ZQOutlineView view;
    view.setModel(model);
    view.resize(200, 300);
    view.show();
    view.expandAll();
    QVERIFY(saveScreenshot(view, "outline-view.png"));
    const int right = view.viewport()->width();
    for (const auto &[name, level] :
        QList<std::pair<QString, int>> { { "A", 0 }, { "A1", 1 }, { "C1", 1 }, { "C11", 2 } }) {
        const QRect cell = view.visualRect(byName(model, name));
        // Each level indents by 15 points, and every cell runs to the right edge of the viewport.
        QCOMPARE(cell.left(), 15 * level);
        QCOMPARE(cell.right(), right - 1);
    }

    QStringList deleted;
    // Delete goes to the deleteSelection handler instead of being handled by the tree itself.
    view.keyHandlers().deleteSelection = [&](QAbstractItemView *) { deleted << "delete"; };
    view.setCurrentIndex(byName(model, "B"));
    QTest::keyClick(&view, Qt::Key_Delete);
    QCOMPARE(deleted, QStringList { "delete" });
    // Keys the table handling leaves alone are the tree's own.
    view.setCurrentIndex(byName(model, "C"));
    QTest::keyClick(&view, Qt::Key_Left);
    // Left closes the current group and Right opens it again.
    QVERIFY(!view.isExpanded(byName(model, "C")));
    QTest::keyClick(&view, Qt::Key_Right);
    QVERIFY(view.isExpanded(byName(model, "C")));
}

void TestSharedViews::outlineKeysPassOverHeadings_data()
{
    QTest::addColumn<QString>("start"); // empty: no current row yet
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    // Headings are HEAD A to HEAD D; a2 going Down passes over the empty HEAD B and over HEAD C to
    // reach c1. From c1, Down has only HEAD D below it, so the current row stays.
    QTest::newRow("first Down") << "" << int(Qt::Key_Down) << "a1";
    QTest::newRow("Up at the first row stays") << "a1" << int(Qt::Key_Up) << "a1";
    QTest::newRow("Down over two headings") << "a2" << int(Qt::Key_Down) << "c1";
    QTest::newRow("Up over two headings") << "c1" << int(Qt::Key_Up) << "a2";
    QTest::newRow("Down at the last row stays") << "c1" << int(Qt::Key_Down) << "c1";
    QTest::newRow("Home") << "c1" << int(Qt::Key_Home) << "a1";
    QTest::newRow("End before a heading") << "a1" << int(Qt::Key_End) << "c1";
    QTest::newRow("Page Up to the top") << "c1" << int(Qt::Key_PageUp) << "a1";
    QTest::newRow("Page Down to the bottom") << "a1" << int(Qt::Key_PageDown) << "c1";
}

// Rows that cannot be selected are headings: the arrow keys go past them to the next row that
// can be, and stay put when there is none that way, so the selection never goes blank on one.
void TestSharedViews::outlineKeysPassOverHeadings()
{
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(QString, expected);
    // HEAD A (a1, a2), HEAD B (empty), HEAD C (c1), HEAD D (empty).
    QStandardItemModel model;
    auto heading = [&](const char *name) {
        auto *item = new QStandardItem(QString::fromLatin1(name));
        // Enabled only, not selectable, which makes this row a heading.
        item->setFlags(Qt::ItemIsEnabled);
        model.appendRow(item);
        return item;
    };
    auto row = [](QStandardItem *under, const char *name) {
        under->appendRow(new QStandardItem(QString::fromLatin1(name)));
    };
    QStandardItem *a = heading("HEAD A");
    row(a, "a1");
    row(a, "a2");
    heading("HEAD B");
    row(heading("HEAD C"), "c1");
    heading("HEAD D");

    ZQOutlineView view;
    view.setModel(&model);
    // Extended selection is used, and the key must still leave exactly one row selected.
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.expandAll();
    view.resize(200, 400);
    view.show();
    // An empty start leaves the view with no current row.
    if (!start.isEmpty())
        view.setCurrentIndex(byName(&model, start));
    QTest::keyClick(&view, Qt::Key(key));
    QCOMPARE(view.currentIndex().data().toString(), expected);
    const QModelIndexList selected = view.selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().data().toString(), expected);
}

void TestSharedViews::textFieldsStandFromTheTop()
{
    ZQMultipleTextFieldsOutlineView view;
    view.resize(200, 60);
    view.setDataValues({ "198.51.100.1", "198.51.100.2", "fe80::1" });
    QList<std::pair<int, QString>> shownFields;
    for (QLabel *field : view.findChildren<QLabel *>())
        shownFields.append({ field->y(), field->text() });
    // Sorts by top position first and then by text.
    std::sort(shownFields.begin(), shownFields.end());
    // 44, 28 and 12 from the bottom of 60, 18 tall: tops at -2, 14 and 30.
    const QList<std::pair<int, QString>> expected { { -2, "198.51.100.1" }, { 14, "198.51.100.2" },
        { 30, "fe80::1" } };
    QCOMPARE(shownFields, expected);
    QVERIFY(saveScreenshot(view, "multiple-text-fields.png"));

    // Fewer values remove the extra labels, so only one remains.
    view.setDataValues({ "10.0.0.1" });
    QCOMPARE(view.findChildren<QLabel *>().size(), 1);
    QCOMPARE(view.textFieldArray().first()->text(), QString("10.0.0.1"));
}

void TestSharedViews::tabLeavesATable_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("backwards");
    // Six tables, each tried with both Tab and Shift+Tab.
    for (const char *table : { "shared table", "Wi-Fi access points", "host details",
             "base-station clients", "services to publish", "own Bonjour domains" }) {
        QTest::addRow("%s, Tab", table) << QString::fromLatin1(table) << false;
        QTest::addRow("%s, Shift+Tab", table) << QString::fromLatin1(table) << true;
    }
}

// Tab and Shift+Tab take the keyboard out of a table and leave the selected row as it was: in
// the shared table, in the read-only tables of the panes and in the tables edited in place in
// the Bonjour browser's sheets, each holding three rows.
void TestSharedViews::tabLeavesATable()
{
    QFETCH(QString, table);
    QFETCH(bool, backwards);
    // What the tables show outlives the window.
    QStandardItemModel names;
    // Supplies the context the antennas are created in.
    EntityFixture store;
    APBSRepresentation station(
        QStringLiteral("198.51.100.1"), QStringLiteral("public"), QStringLiteral("Station"));
    const QStringList rows = { QStringLiteral("02:11:22:33:44:01"),
        QStringLiteral("02:11:22:33:44:02"), QStringLiteral("02:11:22:33:44:03") };
    QTemporaryDir settingsFolder;
    // The settings file sits in a fresh temporary folder, so each sheet reads only the entries
    // saved below.
    platform::UserDefaults defaults(settingsFolder.filePath(QStringLiteral("defaults.conf")));
    std::function<QWidget *()> openSheet; // a sheet opens over the window once that is shown
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // A line edit before the table and another after it give Tab somewhere to go in either
    // direction.
    auto *before = new QLineEdit(&window);
    layout->addWidget(before);

    QAbstractItemView *view = nullptr;
    if (table == QLatin1String("shared table")) {
        auto *shared = new ZQTableView(&window);
        for (const QString &row : rows)
            names.appendRow(new QStandardItem(row));
        shared->setModel(&names);
        shared->setSelectionBehavior(QAbstractItemView::SelectRows);
        shared->setSelectionMode(QAbstractItemView::SingleSelection);
        layout->addWidget(shared);
        view = shared;
    } else if (table == QLatin1String("Wi-Fi access points")) {
        auto *pane = new WiFiScannerDetailController(&window);
        QList<ZQWSAntenna *> antennas;
        for (const QString &bssid : rows) {
            antennas << store.ctx->insertNewObject<ZQWSAntenna>();
            antennas.last()->setBssid(bssid);
        }
        pane->antennasOfNetworkArrayController()->setAntennas(antennas);
        layout->addWidget(pane);
        view = pane->antennaTable();
    } else if (table == QLatin1String("host details")) {
        auto *pane = new HostDetailsAbstractViewController(&window);
        QTableWidget *details = pane->tableView();
        details->setColumnCount(2);
        details->setRowCount(int(rows.size()));
        for (int row = 0; row < rows.size(); ++row) {
            details->setItem(row, 0, new QTableWidgetItem(QStringLiteral("MAC Address")));
            details->setItem(row, 1, new QTableWidgetItem(rows.at(row)));
        }
        layout->addWidget(pane);
        view = details;
    } else if (table == QLatin1String("base-station clients")) {
        auto *pane = new APWClientsController(&window);
        pane->setApbsRepresentation(&station);
        QList<APBSClientRef> clients;
        for (const QString &mac : rows) {
            auto client = std::make_shared<APBSClient>();
            client->setMacAddress(mac);
            client->addWifiStrengthSnapshot({ QDateTime(), -55, -92 });
            clients << client;
        }
        station.wifiStatus()->addNewClients(clients);
        layout->addWidget(pane);
        view = pane->wifiClientsTable();
    } else if (table == QLatin1String("services to publish")) {
        QList<bonjour::ZQBBPublishedServiceEntry> services;
        for (const QString &name : rows)
            services.append({ name, std::nullopt, std::nullopt, std::nullopt });
        // The services are saved before the sheet is built, so the sheet finds all three when it
        // opens.
        bonjour::saveServicesToPublish(defaults, services);
        auto *sheet = new BonjourServicePublisherViewController(defaults, &window);
        // The sheet can only be shown over the window once that window is active, so showing is
        // deferred until then.
        openSheet = [sheet, &window] {
            sheet->showServicesEditorPanelInWindow(&window);
            return sheet;
        };
        view = sheet->tableView();
    } else {
        QList<bonjour::UserDomainEntry> domains;
        for (const QString &domain : rows)
            domains.append({ domain, true });
        bonjour::storeUserDomains(defaults, domains);
        auto *sheet = new BonjourBrowserDomainEditor(defaults, &window);
        openSheet = [sheet, &window] {
            sheet->showDomainEditorPanelInWindow(&window);
            return sheet;
        };
        view = sheet->userDomainsTableView();
    }
    auto *after = new QLineEdit(&window);
    layout->addWidget(after);
    window.resize(640, 640);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    if (openSheet)
        QVERIFY(QTest::qWaitForWindowActive(openSheet()));
    // Every table must show exactly the three rows that were set up.
    QCOMPARE(view->model()->rowCount(), 3);
    // Selects and focuses the middle row, so any change to the selection caused by Tab would show.
    view->selectionModel()->select(view->model()->index(1, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->setCurrentIndex(view->model()->index(1, 0));
    view->setFocus(Qt::TabFocusReason);
    // QTRY waits, because focus may arrive after the call returns.
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClick(view, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    QWidget *focused = QApplication::focusWidget();
    // Focus must leave the table and every child of it; on failure, the class name of whatever
    // holds focus is printed.
    QVERIFY2(focused && focused != view && !view->isAncestorOf(focused),
        qPrintable(focused ? focused->metaObject()->className() : QStringLiteral("nothing")));
    // Only the shared table sits directly between the two line edits; the other panes may hold
    // other focusable widgets along the way.
    if (table == QLatin1String("shared table"))
        QCOMPARE(focused, backwards ? before : after);
    // The selection is untouched: still one row, row 1.
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(view->selectionModel()->selectedRows().first().row(), 1);
}

void TestSharedViews::basicNode()
{
    ZQBasicOutliveViewNode plain;
    // A default node is named Untitled and is expandable, selectable and a container.
    QCOMPARE(plain.name(), QString("Untitled"));
    QVERIFY(
        plain.description().endsWith(" - 'Untitled' expandable: 1, selectable: 1, container: 1"));
    const auto apple = ZQBasicOutliveViewNode::nodeDataWithName("Apple");
    const auto pear = ZQBasicOutliveViewNode::nodeDataWithName("Pear");
    pear->setSelectable(false);
    QVERIFY(pear->description().endsWith(" - 'Pear' expandable: 1, selectable: 0, container: 1"));
    // Apple sorts before Pear; a comparison with nullptr gives -1.
    QCOMPARE(apple->compare(pear.get()), -1);
    QCOMPARE(pear->compare(apple.get()), 1);
    QCOMPARE(apple->compare(apple.get()), 0);
    QCOMPARE(pear->compare(nullptr), -1);
}

TARVIK_ISOLATED_TEST_MAIN(TestSharedViews)
#include "TestSharedViews.moc"
