// ctest-label: engine
// The vault's login and install pages over the real libqxBackup, in this
// run's fresh HOME: two vaults made through the engine are listed in its
// order with the first one's language applied, a two-step deletion ends in
// the refreshed list and the last one in signal_profileListEmpty; and a
// tmpfs drive mounted in a private mount namespace appears on the install
// page with its sizes, marked low when less than 50 MiB is free.
#include "support/QxTest.h"

#include "branding/BrandingSingleton.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "engine/OverEngine.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "support/ChildWidget.h"
#include "view/login/InstallWidgetv2.h"
#include "view/vault/LockvaneLoginWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

using qx::core::AppActionController;
using qx::core::BackupActionController;
using qx::core::lastRequestType_t;
using qx::core::RequestResult;
using qx::model::BackupProfileModel;
using qx::model::ModelLazyFactory;
using qx::test::waitFor;
using qx::view::LockvaneLoginWidget;

namespace vaultpages {

// Makes a vault and stores its language in its options, as the creation
// flow does when it first opens the new vault; true when all went through.
bool makeVault(BackupActionController& c, const QString& name, const QString& language)
{
    bool created = false;
    bool loaded = false;
    bool loggedOff = false;
    QObject context;
    QObject::connect(&c, &BackupActionController::signal_requestProcessed, &context,
                     [&](lastRequestType_t kind, RequestResult result) {
                         if (kind == 5)
                             created = !result.isError();
                         else if (kind == 8)
                             loaded = true;
                     });
    QObject::connect(&c, &BackupActionController::signal_loggedOff, &context, [&] { loggedOff = true; });
    const QSharedPointer<BackupProfileModel> vault(new BackupProfileModel);
    vault->setEncrypted(true);
    vault->setProfileName(name);
    vault->setProfilePassword1("secret-" + name);
    c.createProfile(vault);
    if (!created)
        return false;
    ModelLazyFactory::getLoginProfileModel()->setProfile(vault);
    if (!c.setCurrentProfile(name, "secret-" + name) || !waitFor([&] { return loaded; }))
        return false;
    AppActionController::getInstance()->setLanguage(language);
    vault->setProfileLanguageBackup(language);
    c.saveOptions(vault, true);
    return c.logOffCurrentProfile() && waitFor([&] { return loggedOff; });
}

// Deletes the chosen vault through the page as the user does: both steps
// accepted, then the engine's end of the deletion reaches the page.
bool deleteChosen(LockvaneLoginWidget& page)
{
    QObject context;
    int step = 0;
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, &context, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++step;
            dialog->accept();
        }
    });
    answering.start(20);
    bool ended = false;
    QObject::connect(BackupActionController::getInstance().data(), &BackupActionController::signal_profileDeleted,
                     &context, [&] {
                         ended = true;
                         page.slot_profileDeletedUpdate();
                     });
    QTimer::singleShot(0, &context, [&] { qx::test::child<QPushButton>(page, "deleteButton")->click(); });
    return waitFor([&] { return ended; }) && step == 2;
}

QStringList listed(const LockvaneLoginWidget& page)
{
    QStringList names;
    const QComboBox* list = qx::test::child<QComboBox>(page, "vaultList");
    for (int i = 0; i < list->count(); ++i)
        names << list->itemText(i);
    return names;
}

const char* const kLowDrive = "/mnt/QXLOW";
const char* const kRoomyDrive = "/mnt/QXROOMY";

// Runs in a mount namespace of its own: an empty /mnt with a 16 MiB and a
// 96 MiB tmpfs drive; the install page shows both, the small one low.
int installPageChild(int, char**)
{
    if (::mount("none", "/mnt", "tmpfs", 0, "size=1m,mode=0755") != 0 || ::mkdir(kLowDrive, 0755) != 0 ||
        ::mkdir(kRoomyDrive, 0755) != 0 || ::mount("none", kLowDrive, "tmpfs", 0, "size=16m,mode=0755") != 0 ||
        ::mount("none", kRoomyDrive, "tmpfs", 0, "size=96m,mode=0755") != 0) {
        std::printf("cannot mount a tmpfs: %s\n", std::strerror(errno));
        return qx::test::kNoMounts;
    }
    if (!qx::test::startOn(QDir::homePath() + "/installchild")) {
        std::printf("the engine did not start\n");
        return 1;
    }
    qx::view::InstallWidgetv2 page;
    page.show();
    QString found;
    for (QPushButton* button : page.findChildren<QPushButton*>()) {
        if (!button->property("driverIndex").isValid())
            continue;
        button->click();
        const QString path = page.selectedPath();
        if (path != kLowDrive && path != kRoomyDrive)
            continue;
        found += QString("%1 %2 %3;").arg(path, button->property("low").toBool() ? "low" : "ok",
                                          qx::test::child<QLabel>(page, "labelSize")->text());
    }
    qx::test::stop();
    const QString mb = AppActionController::translate("QT_BACKUP_BCKP_G_MB");
    const QString expected = QString("%1 low 16.0%3 / 16.0%3;%2 ok 96.0%3 / 96.0%3;").arg(kLowDrive, kRoomyDrive, mb);
    const QString reversed = QString("%2 ok 96.0%3 / 96.0%3;%1 low 16.0%3 / 16.0%3;").arg(kLowDrive, kRoomyDrive, mb);
    if (found != expected && found != reversed) {
        std::printf("the page showed \"%s\"\n", qPrintable(found));
        return 1;
    }
    std::printf("ok\n");
    return 0;
}
QX_TEST_CHILD(VaultInstallPageChild, installPageChild)

} // namespace vaultpages

class VaultPagesOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();

    void theLoginPageListsAndDeletesThroughTheEngine();
    void aTmpfsDriveAppearsOnTheInstallPage();
};

void VaultPagesOverEngineTest::initTestCase()
{
    QVERIFY2(qx::test::startOn(QDir::homePath() + "/vaultpages"), "the engine did not start");
}

void VaultPagesOverEngineTest::cleanupTestCase()
{
    ModelLazyFactory::getLoginProfileModel()->setProfile(QSharedPointer<qx::model::ProfileModel>());
    AppActionController::getInstance()->setLanguage("EN");
    qx::test::stop();
}

void VaultPagesOverEngineTest::theLoginPageListsAndDeletesThroughTheEngine()
{
    BackupActionController& c = *BackupActionController::getInstance();
    QVERIFY(vaultpages::makeVault(c, "Alpha", "FR"));
    QVERIFY(vaultpages::makeVault(c, "Beta", "DA"));
    AppActionController::getInstance()->setLanguage("EN");

    // The engine's own order, whatever it is.
    QList<QSharedPointer<qx::model::ProfileModel> > engineOrder;
    c.listProfiles(engineOrder);
    QCOMPARE(engineOrder.size(), 2);
    const QString first = engineOrder.at(0)->getProfileName();
    const QString second = engineOrder.at(1)->getProfileName();

    LockvaneLoginWidget page(true);
    QCOMPARE(vaultpages::listed(page), QStringList({first, second}));
    QCOMPARE(AppActionController::getInstance()->getLanguage(), QString(first == "Alpha" ? "FR" : "DA"));
    page.show();

    QSignalSpy empty(&page, &LockvaneLoginWidget::signal_profileListEmpty);
    QVERIFY(vaultpages::deleteChosen(page));
    QCOMPARE(vaultpages::listed(page), QStringList({second}));
    QCOMPARE(ModelLazyFactory::getLoginProfileModel()->getProfile()->getProfileName(), second);
    QCOMPARE(page.pleaseWait(), nullptr);
    QCOMPARE(empty.count(), 0);

    QVERIFY(vaultpages::deleteChosen(page));
    QCOMPARE(vaultpages::listed(page), QStringList());
    QCOMPARE(empty.count(), 1);
}

void VaultPagesOverEngineTest::aTmpfsDriveAppearsOnTheInstallPage()
{
    const qx::test::ChildOutcome outcome = qx::test::runWithPrivateMounts("VaultInstallPageChild");
    if (!outcome.skipReason.isEmpty())
        QSKIP(qPrintable(outcome.skipReason));
    QVERIFY2(outcome.passed, qPrintable(outcome.said));
}

QX_TEST_CLASS(VaultPagesOverEngineTest)
#include "VaultPagesOverEngineTest.moc"
