/*
 * Static initialisers in the test sources fill two lists, test classes and child functions, before
 * main runs. Main then takes one of two paths: a named child function runs and its answer is
 * returned at once, or a scratch environment is built, the URL handlers are installed and the
 * registered classes run one after another. The environment has to be ready before QApplication is
 * made, because Qt reads its platform and folders from it.
 */
#include "QxTest.h"

#include "core/ApplicationSetup.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMutex>
#include <QProcessEnvironment>
#include <QMutexLocker>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace qx {
namespace test {

namespace {

// A function-local static is built on first use, so a registration made from another source file's
// static initialiser finds the list ready whatever the initialisation order.
std::vector<std::pair<std::string, TestFactory>>& registry()
{
    static std::vector<std::pair<std::string, TestFactory>> tests;
    return tests;
}

std::vector<std::pair<std::string, ChildMain>>& children()
{
    static std::vector<std::pair<std::string, ChildMain>> mains;
    return mains;
}

// Guards s_urls, which the catcher appends to while tests read or clear it. s_root needs no lock
// here: main sets it once, before a test runs.
QMutex s_urlMutex;
QList<QUrl> s_urls;
QString s_root;

// Receives what QDesktopServices::openUrl would have opened.
class UrlCatcher : public QObject {
    Q_OBJECT

  public slots:
    void open(const QUrl& url)
    {
        QMutexLocker lock(&s_urlMutex);
        s_urls.append(url);
    }
};

// A fresh root with the user's folders in it; the environment points at them.
std::string prepareEnvironment()
{
    const char* base = std::getenv("TMPDIR");
    // Only an absolute TMPDIR is taken as the base; an unset, empty or relative one falls back to
    // /tmp. mkdtemp then overwrites the X's in the string itself, so pattern holds the real path
    // afterwards.
    std::string pattern = std::string(base && *base == '/' ? base : "/tmp") + "/qxguitest-XXXXXX";
    if (::mkdtemp(&pattern[0]) == nullptr) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    const std::string root = pattern;
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", "/home"},         {"XDG_CONFIG_HOME", "/config"},   {"XDG_DATA_HOME", "/data"},
        {"XDG_CACHE_HOME", "/cache"}, {"XDG_RUNTIME_DIR", "/runtime"}, {"TMPDIR", "/tmp"},
    };
    for (const auto& folder : folders) {
        const std::string path = root + folder.second;
        if (::mkdir(path.c_str(), 0700) != 0) {
            std::perror(path.c_str());
            std::exit(2);
        }
        ::setenv(folder.first, path.c_str(), 1);
    }
    ::unsetenv("TMP");
    ::unsetenv("TEMP");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return root;
}

} // namespace

bool registerTest(const char* name, TestFactory factory)
{
    registry().emplace_back(name, factory);
    return true;
}

bool registerChild(const char* name, ChildMain main)
{
    children().emplace_back(name, main);
    return true;
}

// Taken from the environment as it is now, so after prepareEnvironment a child inherits the
// scratch folders.
QProcessEnvironment childEnvironment(const QString& name)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QX_TEST_CHILD"), name);
    return environment;
}

QList<QUrl> openedUrls()
{
    QMutexLocker lock(&s_urlMutex);
    return s_urls;
}

void clearOpenedUrls()
{
    QMutexLocker lock(&s_urlMutex);
    s_urls.clear();
}

QString scratchRoot()
{
    return s_root;
}

} // namespace test
} // namespace qx

int main(int argc, char** argv)
{
    using namespace qx::test;
    const char* child = std::getenv("QX_TEST_CHILD");
    if (child != nullptr && *child != '\0') {
        // Copied before the variable is unset, since getenv's pointer refers to the environment
        // itself. Unsetting it keeps programs the child starts from being taken for the same
        // child.
        const std::string name = child;
        ::unsetenv("QX_TEST_CHILD");
        for (const auto& entry : children()) {
            if (entry.first == name) {
                QApplication application(argc, argv);
                qx::core::registerResources();
                return entry.second(argc, argv);
            }
        }
        std::fprintf(stderr, "no child named %s\n", name.c_str());
        return 2;
    }
    const std::string root = prepareEnvironment();
    s_root = QString::fromStdString(root);

    QApplication application(argc, argv);
    qx::core::registerResources();
    UrlCatcher catcher;
    for (const char* scheme : {"http", "https", "file", "mailto", "ftp"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");

    QStringList arguments = application.arguments();
    QString only;
    // The class name is removed from the arguments, as QTest::qExec would read it as a test
    // function's name. A first argument that matches no class stays in place and goes to every
    // class.
    if (arguments.size() > 1) {
        for (const auto& test : registry()) {
            if (arguments.at(1) == QString::fromStdString(test.first)) {
                only = arguments.takeAt(1);
                break;
            }
        }
    }
    int failed = 0;
    bool ran = false;
    for (const auto& test : registry()) {
        if (!only.isEmpty() && only != QString::fromStdString(test.first))
            continue;
        ran = true;
        QObject* object = test.second();
        // Counts failing classes, not failing functions: qExec's result is reduced to 0 or 1, so a
        // class with three failures adds 1.
        failed += QTest::qExec(object, arguments) != 0 ? 1 : 0;
        delete object;
    }
    for (const char* scheme : {"http", "https", "file", "mailto", "ftp"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    QDir(s_root).removeRecursively();
    // Status 2 tells a program with no registered class from one whose tests failed, which ends
    // with 1.
    if (!ran) {
        std::fprintf(stderr, "no test class ran\n");
        return 2;
    }
    return failed == 0 ? 0 : 1;
}

#include "TestMain.moc"
