#pragma once

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// A main() for widget tests whose settings and store live in a folder of their own, so tests
// running side by side do not share them.
#define TARVIK_ISOLATED_TEST_MAIN(TestClass)                                                       \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QTemporaryDir home;                                                                        \
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));                    \
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));                        \
        QApplication app(argc, argv);                                                              \
        QApplication::setOrganizationName("Tarvik");                                               \
        QApplication::setApplicationName("TarvikX");                                               \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
