#include "ui/widgets/NoSelectionInfoViewController.h"
#include "ui/widgets/Popover.h"
#include "ui/widgets/ZQAlert.h"
#include "ui/widgets/ZQLayerBackedButton.h"
#include "ui/widgets/ZQSmallWarningPopover.h"
#include "ui/widgets/ZQSpinningProgressIndicator.h"
#include "ui/widgets/ZQTableView.h"
#include "ui/widgets/ZQToolbar.h"
#include "ui/widgets/ZQToolbarItem.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

namespace {

struct RecordingDelegate : ZQLayerBackedButtonDelegate
{
    QStringList calls;
    void layerBackedButtonWasPressed(ZQLayerBackedButton *) override { calls << "pressed"; }
    void layerBackedButtonDoubleClicked(ZQLayerBackedButton *) override { calls << "double"; }
    void upButtonPressed(ZQLayerBackedButton *) override { calls << "up"; }
    void downButtonPressed(ZQLayerBackedButton *) override { calls << "down"; }
    void leftButtonPressed(ZQLayerBackedButton *) override { calls << "left"; }
    void rightButtonPressed(ZQLayerBackedButton *) override { calls << "right"; }
};

struct ValidatingDelegate : ZQToolbarDelegate
{
    std::optional<bool> toolbarAnswer;
    std::optional<bool> uiAnswer;
    QAction *item = nullptr;
    QStringList toolbarDefaultItemIdentifiers(ZQToolbar *) override { return { "Item" }; }
    QAction *toolbarItemForItemIdentifier(ZQToolbar *, const QString &, bool) override
    {
        return item;
    }
    std::optional<bool> validateToolbarItem(QAction *) override { return toolbarAnswer; }
    std::optional<bool> validateUserInterfaceItem(QAction *) override { return uiAnswer; }
};

} // namespace

class TestShellWidgets : public QObject
{
    Q_OBJECT

private slots:
    void buttonStateImages();
    void buttonKeysAndControlClick();
    void spinnerFrames();
    void spinnerStartsWhenShown();
    void adaptiveSpaceWidth_data();
    void adaptiveSpaceWidth();
    void toolbarItemValidation_data();
    void toolbarItemValidation();
    void tableKeys();
    void alertsKeepTheirOwnCompletion();
    void alertCancelButton();
    void smallWarningPopover();
    void noSelectionView();
};

void TestShellWidgets::buttonStateImages()
{
    RecordingDelegate delegate;
    ZQLayerBackedButton button(QRect(0, 0, 58, 58), &delegate, "modeBarScanNetwork_58x58");
    QCOMPARE(button.shownImageName(), QString("modeBarScanNetwork_58x58"));
    button.setButtonState(1);
    QCOMPARE(button.shownImageName(), QString("modeBarScanNetwork_58x58_selected"));
    button.setButtonState(2); // only stored: the image stays
    QCOMPARE(button.buttonState(), 2);
    QCOMPARE(button.shownImageName(), QString("modeBarScanNetwork_58x58_selected"));
    button.setButtonState(0);
    QCOMPARE(button.shownImageName(), QString("modeBarScanNetwork_58x58"));
    QCOMPARE(button.highlightedImageName(), QString("modeBarScanNetwork_58x58_highlighted"));
}

void TestShellWidgets::buttonKeysAndControlClick()
{
    RecordingDelegate delegate;
    ZQLayerBackedButton button(QRect(0, 0, 58, 58), &delegate, "modeBarWOL_58x58");
    button.show();
    QTest::keyClick(&button, Qt::Key_Return);
    QTest::keyClick(&button, Qt::Key_A);
    QTest::keyClick(&button, Qt::Key_Space);
    QVERIFY(delegate.calls.isEmpty());
    QTest::keyClick(&button, Qt::Key_Up);
    QTest::keyClick(&button, Qt::Key_Down);
    QTest::keyClick(&button, Qt::Key_Left);
    QTest::keyClick(&button, Qt::Key_Right);
    QCOMPARE(delegate.calls, QStringList({ "up", "down", "left", "right" }));
    delegate.calls.clear();
    QTest::mouseClick(&button, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
    QCOMPARE(delegate.calls, QStringList({ "double" }));
    delegate.calls.clear();
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(delegate.calls, QStringList({ "pressed" }));
}

void TestShellWidgets::spinnerFrames()
{
    ZQSpinningProgressIndicator spinner;
    QVERIFY(spinner.isAnimating());
    QCOMPARE(spinner.position(), 0);
    spinner.updateFrame();
    QCOMPARE(spinner.position(), 11);
    spinner.updateFrame();
    QCOMPARE(spinner.position(), 10);
    spinner.setDoubleValue(25);
    QVERIFY(!spinner.isIndeterminate());
    QVERIFY(!spinner.isAnimating());
    spinner.startAnimation(); // determinate: nothing
    QVERIFY(!spinner.isAnimating());
}

void TestShellWidgets::spinnerStartsWhenShown()
{
    QWidget window;
    auto *spinner = new ZQSpinningProgressIndicator;
    QVERIFY(spinner->isAnimating());
    QVERIFY(!spinner->hasFrameSource());
    spinner->setParent(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(spinner->hasFrameSource());
    const int before = spinner->position();
    QTRY_VERIFY(spinner->position() != before);
    spinner->stopAnimation();
    QVERIFY(!spinner->hasFrameSource());
    QVERIFY(spinner->isVisible()); // shown when stopped by default
}

void TestShellWidgets::adaptiveSpaceWidth_data()
{
    QTest::addColumn<int>("viewWidth");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("expected");
    QTest::newRow("exactly zero") << 116 << -100 << 0;
    QTest::newRow("floor is -8") << 100 << -100 << -8;
    QTest::newRow("wide") << 400 << -100 << 284;
    QTest::newRow("just above floor") << 109 << -100 << -7;
}

void TestShellWidgets::adaptiveSpaceWidth()
{
    QFETCH(int, viewWidth);
    QFETCH(int, offset);
    QFETCH(int, expected);
    QWidget linked;
    linked.resize(10, 10);
    linked.show();
    ZQToolbarAdaptiveSpaceItem item("Spacer");
    item.setLeftOffset(offset);
    item.setLinkedView(&linked);
    linked.resize(viewWidth, 10); // the spacer follows the view's frame
    QCOMPARE(item.minSize().width(), expected);
    QCOMPARE(item.maxSize().width(), expected);
}

void TestShellWidgets::toolbarItemValidation_data()
{
    QTest::addColumn<int>("toolbarAnswer"); // -1 no answer
    QTest::addColumn<int>("uiAnswer");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("neither answers") << -1 << -1 << true;
    QTest::newRow("toolbar says no") << 0 << 1 << false;
    QTest::newRow("ui item says no") << -1 << 0 << false;
    QTest::newRow("toolbar says yes") << 1 << 0 << true;
}

void TestShellWidgets::toolbarItemValidation()
{
    QFETCH(int, toolbarAnswer);
    QFETCH(int, uiAnswer);
    QFETCH(bool, enabled);
    ValidatingDelegate delegate;
    if (toolbarAnswer >= 0)
        delegate.toolbarAnswer = toolbarAnswer == 1;
    if (uiAnswer >= 0)
        delegate.uiAnswer = uiAnswer == 1;
    ZQToolbarItem item("Item");
    item.setEnabled(!enabled);
    delegate.item = &item;
    ZQToolbar toolbar("t", &delegate);
    toolbar.attach();
    item.validate();
    QCOMPARE(item.isEnabled(), enabled);
}

void TestShellWidgets::tableKeys()
{
    QStandardItemModel model(2, 2);
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            auto *cell = new QStandardItem(QString("%1,%2").arg(r).arg(c));
            cell->setEditable(c == 1);
            model.setItem(r, c, cell);
        }
    }
    ZQTableView table;
    table.setModel(&model);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.show();
    QStringList calls;

    // Without handlers the keys fall through to the table.
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QVERIFY(!ui::performKeyPressFromKeyDown(&table, table.keyHandlers(), &left));

    table.keyHandlers().goLeft = [&](QAbstractItemView *) { calls << "left"; };
    table.keyHandlers().deleteSelection = [&](QAbstractItemView *) { calls << "delete"; };
    QVERIFY(ui::performKeyPressFromKeyDown(&table, table.keyHandlers(), &left));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QVERIFY(
        ui::performKeyPressFromKeyDown(&table, table.keyHandlers(), &del)); // no selection: beep
    QCOMPARE(calls, QStringList({ "left" }));
    table.selectRow(1);
    QVERIFY(ui::performKeyPressFromKeyDown(&table, table.keyHandlers(), &del));
    QCOMPARE(calls, QStringList({ "left", "delete" }));

    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QVERIFY(ui::performKeyPressFromKeyDown(&table, table.keyHandlers(), &ret));
    QCOMPARE(table.currentIndex().column(), 1); // the first editable column
    QVERIFY(table.indexWidget(table.currentIndex()) || table.findChild<QLineEdit *>());
    table.keyHandlers().preventEnterEditing = [](QAbstractItemView *) { return true; };
    QVERIFY(!ui::performKeyPressFromKeyDown(&table, table.keyHandlers(), &ret));

    // A row without an editable column falls through.
    table.keyHandlers().preventEnterEditing = nullptr;
    model.item(1, 1)->setEditable(false);
    QVERIFY(!ui::performKeyPressFromKeyDown(&table, table.keyHandlers(), &ret));
}

void TestShellWidgets::alertsKeepTheirOwnCompletion()
{
    QWidget window;
    window.show();
    int first = 0, second = 0;
    QMessageBox *a = ZQAlert::showSheetModalForWindow(
        &window, "First", "", QMessageBox::Warning, QString(), { "One", "Two" },
        [&](int code) { first = code; }, nullptr);
    QMessageBox *b = ZQAlert::showSheetModalForWindow(
        &window, "Second", "", QMessageBox::Warning, QString(), { "Only" },
        [&](int code) { second = code; }, nullptr);
    a->buttons().at(1)->click(); // "Two"
    QCOMPARE(first, 1001);
    QCOMPARE(second, 0);
    b->buttons().at(0)->click();
    QCOMPARE(second, 1000);
    QCOMPARE(first, 1001);
}

void TestShellWidgets::alertCancelButton()
{
    QWidget window;
    window.show();
    int dismissed = 0;
    bool cancelled = false;
    QMessageBox *box = ZQAlert::showSheetModalForWindow(
        &window, "Delete Host From Scan History", "Do you really want to delete this host?",
        QMessageBox::Critical, "Cancel", { "Delete" }, [&](int code) { dismissed = code; },
        [&] { cancelled = true; });
    QAbstractButton *cancel = nullptr;
    for (QAbstractButton *b : box->buttons()) {
        if (b->text() == "Cancel")
            cancel = b;
    }
    QVERIFY(cancel);
    cancel->click();
    QVERIFY(cancelled);
    QCOMPARE(dismissed, 0);
}

void TestShellWidgets::smallWarningPopover()
{
    QWidget anchor;
    anchor.resize(100, 30);
    anchor.show();
    int pressed = 0;
    QPointer<ZQSmallWarningPopover> warning = ZQSmallWarningPopover::warningWithPositioningView(
        &anchor, "Title", "Subtitle", "Go", [&] { ++pressed; });
    QVERIFY(warning->popover()->isVisible());
    warning->button()->click();
    QCOMPARE(pressed, 1);
    QVERIFY(warning->popover()->isVisible()); // stays open
    warning->popover()->close();
    QTRY_VERIFY(warning.isNull());
    QPointer<ZQSmallWarningPopover> again = ZQSmallWarningPopover::warningWithPositioningView(
        &anchor, "Title", "Subtitle", "Go", nullptr);
    QVERIFY(again->popover()->isVisible());
    again->popover()->close();
}

void TestShellWidgets::noSelectionView()
{
    NoSelectionInfoViewController view;
    view.show();
    view.displayActivityMessage("Scanning...");
    QVERIFY(view.activityIndicator()->isVisible());
    QVERIFY(view.activityIndicator()->isAnimating());
    view.displayMessage("No Selection");
    QVERIFY(!view.activityIndicator()->isVisible());
    QCOMPARE(view.messageTextField()->text(), QString("No Selection"));
}

QTEST_MAIN(TestShellWidgets)
#include "TestShellWidgets.moc"
