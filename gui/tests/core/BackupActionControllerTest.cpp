// Stopping and tearing down the backup engine: the two temporary restore
// folders are removed without following links, then the engine is told.
#include "support/QxTest.h"

#include "branding/EditionSupport.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "fakeengine/FakeEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using qx::core::ActionControllerLazyFactory;
using qx::core::BackupActionController;
using qx::core::InstallPathSingleton;

namespace {

bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether anything, a dangling link included, is at the path.
bool present(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QStringList engineCallNames()
{
    QStringList names;
    for (const qx::fake::Call& call : qx::fake::calls())
        if (QString::fromStdString(call.name).startsWith("qxBackup_") && call.name != "qxBackup_GetLocalDrives")
            names << QString::fromStdString(call.name);
    return names;
}

} // namespace

class BackupActionControllerTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void stopRemovesBothRestoreFoldersWithoutFollowingLinks_data();
    void stopRemovesBothRestoreFoldersWithoutFollowingLinks();
    void tearDownRemovesOnlyTheOffDriveFolder();

  private:
    QTemporaryDir* root_ = nullptr;
    QString base_;      // canonical root
    QString outside_;   // what links point to; must survive
    QString onDrive_;   // the restore folder under the install path
    QString offDrive_;  // the restore folder in the private temporary folder
};

void BackupActionControllerTest::init()
{
    qx::fake::reset();
    ActionControllerLazyFactory::reset();
    InstallPathSingleton::resetForTesting();
    edition::answerAlias("BACKUP");
    edition::make(QString());
    root_ = new QTemporaryDir;
    QVERIFY(root_->isValid());
    base_ = QDir(root_->path()).canonicalPath();
    QVERIFY(QDir().mkpath(base_ + "/device"));
    InstallPathSingleton::setInstallPath(base_ + "/device", false);
    outside_ = base_ + "/outside";
    QVERIFY(writeFile(outside_ + "/keep/letter.txt", "kept"));
    QVERIFY(writeFile(outside_ + "/alone.txt", "alone"));
    onDrive_ = InstallPathSingleton::getTemporaryRestorePath(true);
    offDrive_ = InstallPathSingleton::getTemporaryRestorePath(false);
    QCOMPARE(onDrive_, base_ + "/device/.lockvanetempfilesRO");
    QVERIFY(offDrive_.endsWith("/.lockvanetempfilesRO"));
    QVERIFY(!offDrive_.startsWith(base_));
    QDir(offDrive_).removeRecursively();
    QFile::remove(offDrive_);
}

void BackupActionControllerTest::cleanup()
{
    const QFileInfo off(offDrive_);
    if (off.isSymLink() || off.isFile())
        QFile::remove(offDrive_);
    else
        QDir(offDrive_).removeRecursively();
    delete root_;
    root_ = nullptr;
    InstallPathSingleton::resetForTesting();
    ActionControllerLazyFactory::reset();
}

void BackupActionControllerTest::stopRemovesBothRestoreFoldersWithoutFollowingLinks_data()
{
    // What each restore folder is before the stop: "folder" a folder holding
    // a file, a link to an outside folder and a link to an outside file;
    // "link" a link to the outside folder; "dangling" a link to nothing;
    // "file" a plain file; "none" nothing.
    QTest::addColumn<QString>("onDrive");
    QTest::addColumn<QString>("offDrive");
    QTest::newRow("folders with links inside") << "folder" << "folder";
    QTest::newRow("both folders are links") << "link" << "link";
    QTest::newRow("a link and a folder") << "folder" << "link";
    QTest::newRow("dangling links") << "dangling" << "dangling";
    QTest::newRow("files") << "file" << "file";
    QTest::newRow("nothing there") << "none" << "none";
}

void BackupActionControllerTest::stopRemovesBothRestoreFoldersWithoutFollowingLinks()
{
    QFETCH(QString, onDrive);
    QFETCH(QString, offDrive);
    const auto make = [this](const QString& path, const QString& kind) {
        if (kind == "folder") {
            QVERIFY(writeFile(path + "/opened/report.txt", "restored"));
            QVERIFY(QFile::link(outside_ + "/keep", path + "/opened/keep"));
            QVERIFY(QFile::link(outside_ + "/alone.txt", path + "/alone.txt"));
        } else if (kind == "link") {
            QVERIFY(QFile::link(outside_, path));
        } else if (kind == "dangling") {
            QVERIFY(QFile::link(base_ + "/gone", path));
        } else if (kind == "file") {
            QVERIFY(writeFile(path, "plain"));
        }
    };
    make(onDrive_, onDrive);
    make(offDrive_, offDrive);

    const QSharedPointer<BackupActionController> controller = BackupActionController::getInstance();
    QVERIFY(!controller.isNull());
    QSignalSpy mailer(controller.data(), &BackupActionController::signal_stopMailerEngine);
    qx::fake::clearCalls();
    controller->stopEngine();

    QVERIFY2(!present(onDrive_), qPrintable(onDrive_));
    QVERIFY2(!present(offDrive_), qPrintable(offDrive_));
    // Nothing a link pointed to was touched.
    QCOMPARE(readFile(outside_ + "/keep/letter.txt"), QByteArray("kept"));
    QCOMPARE(readFile(outside_ + "/alone.txt"), QByteArray("alone"));
    QCOMPARE(QDir(outside_).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList({"alone.txt", "keep"}));
    QVERIFY(QFileInfo(base_ + "/device").isDir());

    QCOMPARE(engineCallNames(), QStringList({"qxBackup_Stop"}));
    QCOMPARE(mailer.count(), 1);
}

void BackupActionControllerTest::tearDownRemovesOnlyTheOffDriveFolder()
{
    QVERIFY(writeFile(onDrive_ + "/report.txt", "restored"));
    QVERIFY(QFile::link(outside_, offDrive_));
    qx::fake::clearCalls();
    BackupActionController::getInstance()->tearDownEngine();

    QVERIFY(!present(offDrive_));
    QCOMPARE(readFile(outside_ + "/keep/letter.txt"), QByteArray("kept"));
    QCOMPARE(readFile(onDrive_ + "/report.txt"), QByteArray("restored"));
    QCOMPARE(engineCallNames(), QStringList({"qxBackup_TearDown"}));
}

QX_TEST_CLASS(BackupActionControllerTest)
#include "BackupActionControllerTest.moc"
