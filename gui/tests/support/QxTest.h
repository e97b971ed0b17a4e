#pragma once
// The shared main of the program's Qt Test programs (TestMain.cpp).
//
// Before the application object exists it sets QT_QPA_PLATFORM=offscreen and
// points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME,
// XDG_RUNTIME_DIR (0700) and TMPDIR at fresh folders of a temporary root
// (TMP and TEMP are unset), removed when the program ends. It registers the
// program's resources and catches every URL the code under test asks the
// desktop to open (QDesktopServices::openUrl), so nothing is opened.
//
// A program holds one or more test classes, each registered with
// QX_TEST_CLASS(Class) on a line of its own (CTest makes one test per
// class: "<program> <Class>"). Given a class name as its first argument the
// program runs only that class, with the remaining arguments given to
// QTest::qExec; without one it runs every class.
//
// A test may run code in a child process of its own: a function registered
// with QX_TEST_CHILD(name, function) runs, in place of the test classes,
// when the program is started with the environment variable QX_TEST_CHILD
// set to its name (childEnvironment() gives that environment). The child
// keeps the parent's HOME, XDG folders and TMPDIR, makes its application
// object from its own arguments (which may be anything) and returns the
// function's answer as its exit status.
//
// Waits in tests are bounded (QTRY_* with their default timeout).

#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

namespace qx {
namespace test {

typedef QObject* (*TestFactory)();
bool registerTest(const char* name, TestFactory factory);

// The URLs opened so far, oldest first.
QList<QUrl> openedUrls();
void clearOpenedUrls();

// The temporary root that holds HOME and the XDG folders of this run.
QString scratchRoot();

typedef int (*ChildMain)(int argc, char** argv);
bool registerChild(const char* name, ChildMain main);

// This program's environment with QX_TEST_CHILD=name; the program's file is
// QCoreApplication::applicationFilePath().
QProcessEnvironment childEnvironment(const QString& name);

} // namespace test
} // namespace qx

#define QX_TEST_CLASS(Class)                                                                                         \
    static QObject* qxCreateTest_##Class() { return new Class; }                                                     \
    static const bool qxTestRegistered_##Class = ::qx::test::registerTest(#Class, &qxCreateTest_##Class);

#define QX_TEST_CHILD(Name, function)                                                                                \
    static const bool qxChildRegistered_##Name = ::qx::test::registerChild(#Name, &function);
