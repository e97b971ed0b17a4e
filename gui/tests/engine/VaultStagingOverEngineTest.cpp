// ctest-label: engine
// A restore into a folder of the user, over the real libqxBackup as the
// shipped program runs it, killed (SIGKILL) while its clash question is
// shown: the staging folder it was filling is left behind, recorded in the
// vault's settings; the next start's login removes it, and nothing else:
// the user's files stay as they were, and a folder of the same pattern that
// was never recorded stays too.
#include "support/QxTest.h"

#include "controller/MainControllerLockvane.h"
#include "core/ProfileSettings.h"
#include "engine/VaultShippedWindow.h"
#include "support/ChildWidget.h"
#include "support/ViewSupport.h"
#include "view/vault/ClashQuestion.h"
#include "view/vault/LockvaneLoginWidget.h"
#include "view/vault/LockvaneLoginWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>

#include <cstdio>

using qx::controller::MainControllerLockvane;
using qx::test::readFile;
using qx::test::waitFor;
using qx::test::writeFile;

namespace vaultstaging {

using namespace vaultshipped;

const char* const kVaultName = "Restore";

QString home()
{
    return qEnvironmentVariable("QX_STAGING_HOME");
}

QStringList stagingFolders(const QString& folder)
{
    return QDir(folder).entryList({".vault-restore-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The question is shown: said, and the process waits for its end (bounded:
// the parent kills it long before).
int sayAndWait(qx::view::ClashQuestion*)
{
    std::printf("QUESTION\t%s\n", qPrintable(stagingFolders(home() + "/out").join(',')));
    std::fflush(stdout);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 120000)
        QThread::msleep(50);
    return qx::view::ClashQuestion::Refuse;
}

QString chosenFolder(QWidget*, const QString&)
{
    return home() + "/out";
}

int fail(const char* what)
{
    std::printf("%s\n", what);
    return 1;
}

// The first run: a vault holding a.txt, restored into the user's folder
// that holds another a.txt; the question is never answered.
int restoreChild(int, char**)
{
    ShippedVault shipped(home() + "/key", kVaultName);
    if (!shipped.ready())
        return fail("the shipped vault did not open");
    // As the login does: the vault's own settings.
    qx::core::ProfileSettings::init(kVaultName);
    QSignalSpy completed(shipped.controller(), &MainControllerLockvane::signal_dropCompleted);
    dropOn(shipped.list()->viewport(), {QUrl::fromLocalFile(home() + "/src/a.txt")});
    if (!waitFor([&] { return completed.count() == 1; }) || !completed.at(0).at(0).toBool() ||
        !shipped.listShowsEngine())
        return fail("a.txt was not added");
    MainControllerLockvane::setQuestionAnswererForTesting(&sayAndWait);
    MainControllerLockvane::setFolderChooserForTesting(&chosenFolder);
    shipped.select({"a.txt"});
    QSignalSpy ended(shipped.controller(), &MainControllerLockvane::signal_hidePleaseWait);
    shipped.controller()->slot_actionRightClickRestore();
    // The question holds the run: it ends only when it was never asked.
    waitFor([&] { return ended.count() > 0; });
    return fail("the restore ended without its question");
}
QX_TEST_CHILD(StagingRestoreChild, restoreChild)

// The next start: the vault opened on the login page with its password.
int loginChild(int, char**)
{
    const QString install = home() + "/key";
    if (!qx::test::startAsEditionOn(install, qx::test::kShippedProductLine, install + "/MorvaneBackup.app"))
        return fail("the engine did not start");
    int status = 0;
    {
        qx::view::LockvaneLoginWindow window;
        QSignalSpy done(&window, &qx::view::LockvaneLoginWindow::signal_loginDone);
        window.show();
        qx::view::LockvaneLoginWidget* page = window.loginPage();
        if (page == nullptr || window.widget().data() != page) {
            status = fail("no login page");
        } else {
            qx::test::child<QLineEdit>(*page, "passwordLineEdit")->setText(qx::test::kVaultPassword);
            qx::test::child<QPushButton>(*page, "loginBtn")->click();
            if (!waitFor([&] { return done.count() == 1; }))
                status = fail("the vault did not open");
        }
    }
    qx::core::ProfileSettings::resetForTesting();
    qx::test::stop();
    if (status == 0)
        std::printf("ok\n");
    return status;
}
QX_TEST_CHILD(StagingLoginChild, loginChild)

// This program started as the child of that name, over the folder.
bool startChild(QProcess& process, const QString& name, const QString& root)
{
    QProcessEnvironment environment = qx::test::childEnvironment(name);
    environment.insert("QX_STAGING_HOME", root);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QCoreApplication::applicationFilePath(), QStringList());
    return process.waitForStarted(10000);
}

} // namespace vaultstaging

class VaultStagingOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void aKilledRestoresStagingGoesAtTheNextLogin();
};

void VaultStagingOverEngineTest::aKilledRestoresStagingGoesAtTheNextLogin()
{
    using namespace vaultstaging;
    const QString root = QDir::homePath() + "/killed restore";
    QVERIFY(writeFile(root + "/src/a.txt", "vault a"));
    QVERIFY(writeFile(root + "/out/a.txt", "my a"));
    // Of the program's pattern, but never recorded: not the program's to remove.
    QVERIFY(writeFile(root + "/out/.vault-restore-Ab12Cd/kept.txt", "kept"));
    const QStringList before = qx::test::filesAndContentsBelow(root + "/out");

    QProcess restore;
    QVERIFY(startChild(restore, "StagingRestoreChild", root));
    QByteArray said;
    QElapsedTimer waited;
    waited.start();
    while (!said.contains("QUESTION\t") && restore.state() == QProcess::Running && waited.elapsed() < 90000) {
        restore.waitForReadyRead(1000);
        said += restore.readAll();
    }
    if (restore.state() != QProcess::NotRunning) {
        restore.kill();
        restore.waitForFinished(10000);
    }
    said += restore.readAll();
    QVERIFY2(said.contains("QUESTION\t"), said.constData());

    // The kill left the run's staging folder, with the restored copy in it.
    QStringList left = stagingFolders(root + "/out");
    left.removeAll(".vault-restore-Ab12Cd");
    QCOMPARE(left.size(), 1);
    QCOMPARE(readFile(root + "/out/" + left.first() + "/a.txt"), QByteArray("vault a"));

    QProcess login;
    QVERIFY(startChild(login, "StagingLoginChild", root));
    if (!login.waitForFinished(90000))
        login.kill();
    login.waitForFinished(10000);
    const QByteArray loggedIn = login.readAll();
    QVERIFY2(login.exitStatus() == QProcess::NormalExit && login.exitCode() == 0 && loggedIn.trimmed().endsWith("ok"),
             loggedIn.constData());

    // Gone, and only it: the user's files as they were.
    QCOMPARE(stagingFolders(root + "/out"), QStringList({".vault-restore-Ab12Cd"}));
    QCOMPARE(qx::test::filesAndContentsBelow(root + "/out"), before);
}

QX_TEST_CLASS(VaultStagingOverEngineTest)
#include "VaultStagingOverEngineTest.moc"
