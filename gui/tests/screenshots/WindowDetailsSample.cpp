/*
 * Builds application windows in fixed, repeatable states, with a fake engine giving scripted
 * answers. Each sample first sets the edition's branding and style sheet; the fuller ones then
 * script the fake's answers, build models and window, and push engine events through
 * BackupActionController's poller. Branding, style sheet, language, scripted answers and the
 * controller are shared by the whole process and are not put back on return, so a sample has to
 * set whatever it depends on. The finished window comes back as a raw pointer that nothing here
 * deletes.
 */
#include "WindowDetailsSample.h"

#include "FakeEngine.h"
#include "branding/BrandingSingleton.h"
#include "controller/MainControllerLockvane.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "model/AbstractProfileManager.h"
#include "model/BackupOptionsModel.h"
#include "model/BackupProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "model/OptionFolderTreeModelBackup.h"
#include "model/RestoreModel.h"
#include "model/SyncStartModel.h"
#include "parser/BackupStartEventParser.h"
#include "support/FolderTreeFixtures.h"
#include "view/frame/MessageDialog.h"
#include "view/frame/TreeViewWidget.h"
#include "view/settings/AdvancedOptionsWidgetWindow.h"
#include "view/settings/AdvancedSettingsWidget.h"
#include "view/settings/RestoreWidget.h"
#include "view/tray/SyncLogDialog.h"
#include "view/tray/SyncLogWidget.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>

namespace screenshots {

namespace {

// The edition of that product line, its style sheet on the application.
void editionLook(const char* productLine)
{
    // Has to precede the next line, which reads the style sheet from the branding chosen here. The
    // sheet is set on qApp and so reaches windows still open from an earlier sample too.
    qx::branding::BrandingSingleton::init(productLine, "/Applications/Morvane/MorvaneBackup.app");
    qApp->setStyleSheet(qx::branding::BrandingSingleton::getBranding()->getStyleSheet());
}

// The events through one poller tick (the fake may be scripted to answer
// none otherwise, as the vault's samples leave it).
void deliverEvents(const QString& events)
{
    // The answer stays scripted until it is replaced, so it must be in place before the tick that
    // fetches it.
    qx::fake::setAnswer("qxBackup_GetEvents",
                        qx::fake::Answer(("<events>" + events + "</events>").toStdWString()));
    qx::core::BackupActionController::getInstance()->slot_pollerTimer();
    // Back to an empty list, otherwise a later tick would fetch the same events and deliver them
    // twice.
    qx::fake::setAnswer("qxBackup_GetEvents", qx::fake::Answer(L"<events/>"));
}

// One read of the engine, handed to the controller's poller.
void detailsRead(const QString& parent, const QString& items)
{
    // The parent is written with its scheme and, below the root, a closing slash: "LHOSTPFS:" for
    // the top, "LHOSTPFS:/Anna/" for a folder.
    deliverEvents(qx::test::readEvents(parent, items));
}

// A folder of the online storage's tree.
QString onlineFolderItem(const QString& path)
{
    // For "/My Vault/Insurance" the id is "OSRFS:/My Vault/Insurance/", the uri has no closing
    // slash, and the name is the part after the last slash, "Insurance". The path goes into the
    // XML unescaped, so it must not hold characters such as & or <.
    return QString("<item><id>OSRFS:%1/</id><name>%2</name><leaf>false</leaf><uri>%1</uri>"
                   "<hasChildren>true</hasChildren></item>")
        .arg(path, path.section('/', -1));
}

// One item of a restore as the engine reports it.
QString restoredItem(const char* status, const char* name)
{
    // The name is a path relative to the vault: "Insurance/home contract.pdf" becomes an item
    // inside the Insurance folder.
    return QString("<event type=\"fs_event\"><id>OSRFS:/My Vault/%2</id><status>%1</status>"
                   "<uri>/My Vault/%2</uri></event>")
        .arg(QLatin1String(status), QLatin1String(name));
}

// Anna's settings window on a rule that backs up her Documents changed
// since the 1st of March 2026, after an estimate of 1230 MiB against 48000
// MiB free.
qx::view::AdvancedOptionsWidgetWindow* annasSettings(qx::model::SyncRuleLocation location)
{
    // Gives the tree its check marks: /Anna is partial because only Documents below it is checked,
    // while Music and Pictures fall through to unchecked. Scripted before the window exists, so
    // that no query meets an older answer.
    qx::fake::setAnswer("qxBackup_GetUriInclusionState", qx::test::inclusionAnswer([](const QString& uri) {
                            if (uri == "/Anna")
                                return qx::test::Inclusion::Partial;
                            return uri.startsWith("/Anna/Documents") ? qx::test::Inclusion::Checked
                                                                     : qx::test::Inclusion::Unchecked;
                        }));
    qx::fake::setAnswer("qxBackup_GetDeviceCapacity",
                        qx::fake::Answer(L"<engine><device capacity=\"192000\" free=\"48000\"/></engine>"));
    const QSharedPointer<qx::model::BackupProfileModel> profile(new qx::model::BackupProfileModel);
    profile->setProfileName("Anna");
    profile->setTotalOnlineSpace("5368709120");
    const QSharedPointer<qx::model::BackupOptionsModel> options = profile->getOptionModel();
    // Starts from no rules, so that the loop's two are the only ones.
    options->removeAllSyncRules();
    for (const qx::model::SyncRuleLocation rule : {qx::model::ONLINE, qx::model::LOCAL}) {
        options->addSyncRule(
            QSharedPointer<qx::model::SyncRule>(new qx::model::SyncRule(rule, qx::model::FILE)));
        // The setters below name no rule; the selection made here ties them to the one just added.
        // Both rules get the same targets and filters, so either location shows the same choices.
        options->selectSyncRuleLocation(rule);
        options->setTargets(qx::test::localOptionsWithTargets({"/Anna/Documents"})->getTargets());
        options->selectAllFiles(false);
        options->selectSomeFiles(true);
        options->selectDocumentFiles(true);
        options->selectPhotosFiles(true);
        options->selectSizeFilter(true, true, "104857600", "104857600");
        // The relative filter is switched off and the absolute one on, which makes 20260301 the
        // date in force; the 30 is only a stored value.
        options->selectRelativeDateFilter(false, "30");
        options->selectAbsoluteDateFilter(true, "20260301");
    }
    options->setNbRevisionsToKeep(5);
    options->setLiveBackup(true);

    auto* window = new qx::view::AdvancedOptionsWidgetWindow(profile, nullptr);
    // The loop ends with LOCAL selected, so the location asked for has to be selected again before
    // the tabs are updated for it.
    options->selectSyncRuleLocation(location);
    window->getAdvancedSettingWidget()->updateTabList(location);
    window->show();
    detailsRead("LHOSTPFS:", qx::test::localFolderItem("/Anna"));
    const QSharedPointer<qx::model::OptionFolderTreeModelBackup> tree =
        window->getAdvancedSettingWidget()->treeModel();
    // Index (0, 0) is /Anna, which the read just above has delivered. Hence the order: root items,
    // expansion, then the children of the expanded folder.
    window->getAdvancedSettingWidget()->treeView()->expand(tree->index(0, 0));
    detailsRead("LHOSTPFS:/Anna/", qx::test::localFolderItem("/Anna/Documents") +
                                       qx::test::localFolderItem("/Anna/Music") +
                                       qx::test::localFolderItem("/Anna/Pictures"));
    // Shifting by 20 turns MiB into bytes: 1230 << 20 is 1289748480.
    options->updateSizeEstimated(quint64(1230) << 20);
    return window;
}

} // namespace

QWidget* restoreProgressSample(bool ended)
{
    editionLook("LOCKVANEBRELLON");
    // A new program's restore: the running sample's has no end.
    qx::parser::BackupStartEventParser::resetForTesting();
    // As the vault's main window opens it for a restore.
    const QSharedPointer<qx::model::SyncStartModel> progress =
        qx::model::ModelLazyFactory::getSyncStartModel();
    // Created without a parent because the QSharedPointer below takes ownership; a parent widget
    // would delete it a second time.
    auto* content = new qx::view::SyncLogWidget(progress, nullptr);
    content->initialize(1, true);
    content->transformButton();
    auto* dialog = new qx::view::SyncLogDialog(QSharedPointer<QWidget>(content));
    dialog->slot_localizeQX();
    const auto controller = qx::core::BackupActionController::getInstance();
    QSharedPointer<qx::model::RestoreModel> restore(new qx::model::RestoreModel);
    restore->setPath("/home/anna/Restored");
    restore->setTargets("<targets><target>OSRFS:/My Vault/</target></targets>");
    // Starts the restore before any event is delivered, so that the events that follow find it
    // under way.
    controller->restoreFromIdList(progress, restore, "OSRFS", false);
    // The count of 6 covers files and the Insurance folder alike. Four items are reported here, so
    // the running state stands at 4 of 6.
    QString events = "<event type=\"copy_prepare\"/><event type=\"copy_info\"><count>6</count></event>"
                     "<event type=\"copy_begin\"/>" +
                     restoredItem("COPIED", "Passport scan.pdf") +
                     restoredItem("COPIED", "Tax return 2025.ods") + restoredItem("COPIED", "Insurance") +
                     restoredItem("COPIED", "Insurance/home contract.pdf");
    // The two further items bring the total to the 6 announced, and copy_end closes the restore.
    if (ended)
        events += restoredItem("COPIED", "Insurance/car contract.pdf") +
                  restoredItem("COPIED", "Birth certificate.jpg") +
                  "<event type=\"copy_end\"><status>COMPLETE</status></event>";
    deliverEvents(events);
    // The poller hands the events out from the event loop.
    for (int i = 0; i < 40; ++i)
        QCoreApplication::processEvents();
    return dialog;
}

QWidget* settingsBackupTabSample(bool managerInstalled)
{
    editionLook("LOCKVANEBRELLON");
    qx::core::AppActionController::getInstance()->setLanguage("EN");
    const QSharedPointer<qx::model::AbstractProfileManager> manager =
        qx::model::ModelLazyFactory::getProfileManager();
    // Without a manager the state is simply not set and the window is still built.
    if (!manager.isNull())
        manager->setState(managerInstalled ? qx::model::IPM_INSTALLED_WITH_PROFILE
                                           : qx::model::IPM_NOT_INSTALLED);
    // This computer's profiles, the open one its default.
    qx::fake::setAnswer(
        "qxBackup_ListProfilesExt",
        qx::fake::Answer(
            L"<profiles><profile name=\"Anna\" isDefault=\"true\" doCrypt=\"false\" recovery=\"\"/>"
            L"<profile name=\"Family photos\" isDefault=\"false\" doCrypt=\"false\" "
            L"recovery=\"\"/></profiles>"));
    qx::view::AdvancedOptionsWidgetWindow* window = annasSettings(qx::model::LOCAL);
    // Page 1 is SettingsTab in the form. The tab widget is found by its object name, so renaming
    // it there breaks this line.
    window->getAdvancedSettingWidget()->findChild<QTabWidget*>("tabWidget")->setCurrentIndex(1);
    return window;
}

QWidget* vaultRestoreDialogSample()
{
    editionLook("LOCKVANEBRELLON");
    // Nothing of the online storage chosen yet.
    qx::fake::setAnswer("qxBackup_GetUriInclusionState", qx::test::inclusionAnswer([](const QString&) {
                            return qx::test::Inclusion::Unchecked;
                        }));
    // As the vault's main window opens it: the online storage's items, the
    // destination to be chosen (no original location).
    QSharedPointer<qx::model::BackupOptionsModel> options(new qx::model::BackupOptionsModel);
    auto* dialog = new qx::view::RestoreWidget(options, qx::model::ETREE_ONLINE, nullptr);
    dialog->setWindowOpacity(1.0);
    dialog->initRestorePopup();
    // Called after initRestorePopup, so this choice is the later of the two to act on the dialog.
    dialog->setRestoreToOriginalLocation(false, true);
    dialog->show();
    // The vault's root folder comes first, then the folders inside it, since the second read names
    // /My Vault/ as its parent.
    detailsRead("OSRFS:", onlineFolderItem("/My Vault"));
    detailsRead("OSRFS:/My Vault/", onlineFolderItem("/My Vault/Insurance") +
                                        onlineFolderItem("/My Vault/Passports") +
                                        onlineFolderItem("/My Vault/Tax returns"));
    dialog->findChild<QLineEdit*>("fileDestinationLineEdit")->setText("/home/anna/Restored");
    return dialog;
}

QWidget* onlineEditionSettingsSample()
{
    editionLook("ORBELIONLINE");
    qx::core::AppActionController::getInstance()->setLanguage("EN");
    // The same window and data as the backup tab sample, but with the online rule selected and the
    // tab widget left on the page it opens with.
    return annasSettings(qx::model::ONLINE);
}

QWidget* noProgramMessageSample()
{
    editionLook("LOCKVANEBRELLON");
    // Only a path for the message to show; no file is created here.
    const QString copy =
        qx::core::InstallPathSingleton::getTemporaryRestorePath(false) + "/Tax return 2025.ods";
    return qx::controller::MainControllerLockvane::makeNoProgramMessage(copy);
}

} // namespace screenshots
