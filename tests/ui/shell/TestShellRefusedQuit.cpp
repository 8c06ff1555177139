#include "platform/UserDefaults.h"
#include "ui/IsolatedTestMain.h"
#include "ui/shell/MainWindowController.h"
#include "ui/shell/TarvikX_AppDelegate.h"

#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// A quit that a window turns down is called off entirely: once the window is answered, every
// way out ends the program again. One quit per process, so the slots run in order.
class TestShellRefusedQuit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedQuitLeavesEveryWayOutWorking();

private:
    // A box of two buttons and no escape answer, window-modal on `w`: Qt closes such a box only
    // through one of its buttons, so it turns down every quit. Answers its first button.
    static QAbstractButton *openBoxWithoutEscape(QWidget *w);

    MainWindowController *m_window = nullptr;
};

void TestShellRefusedQuit::initTestCase()
{
    platform::UserDefaults::standard().setValue("pTarvikXFirstBoot", false);
    m_window = MainWindowController::spawnNewMainWindowWithMode(0);
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

QAbstractButton *TestShellRefusedQuit::openBoxWithoutEscape(QWidget *w)
{
    auto *box = new QMessageBox(
        QMessageBox::Question, QString(), QStringLiteral("Sure?"), QMessageBox::NoButton, w);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QAbstractButton *first = box->addButton(QStringLiteral("Cancel"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Go On"), QMessageBox::ActionRole);
    box->open();
    return QTest::qWaitForWindowActive(box) ? first : nullptr;
}

void TestShellRefusedQuit::refusedQuitLeavesEveryWayOutWorking()
{
    auto *delegate = TarvikX_AppDelegate::instance();
    int terminated = 0;
    delegate->setTerminator([&terminated] { ++terminated; });
    QAction *quit = nullptr;
    for (QAction *top : m_window->menuBar()->actions()) {
        if (top->menu() && top->text().remove(QLatin1Char('&')) == QLatin1String("File")) {
            for (QAction *item : top->menu()->actions())
                if (item->text() == QLatin1String("Quit TarvikX"))
                    quit = item;
        }
    }
    QVERIFY2(quit, "no File > Quit TarvikX");
    const auto refused
        = [&] { return terminated == 0 && !delegate->isQuitting() && m_window->isVisible(); };

    // Ctrl+Q, then the end a second start or SIGTERM asks for: each stops at the box.
    QAbstractButton *cancel = openBoxWithoutEscape(m_window);
    QVERIFY(cancel);
    QTest::ignoreMessage(QtWarningMsg, "a window refused to close: the quit is called off");
    QTest::keyClick(cancel->window(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(refused());
    QVERIFY(cancel->window()->isVisible());
    QTest::ignoreMessage(QtWarningMsg, "a window refused to close: the quit is called off");
    delegate->terminateOnRequest();
    QVERIFY(refused());

    // The box answered, File > Quit ends the program.
    cancel->click();
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    quit->trigger();
    QCOMPARE(terminated, 1);
    QVERIFY(delegate->isQuitting());
}

TARVIK_ISOLATED_TEST_MAIN(TestShellRefusedQuit)
#include "TestShellRefusedQuit.moc"
