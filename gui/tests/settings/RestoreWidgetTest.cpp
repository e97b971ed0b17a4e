// The restore dialog over the fake engine, offscreen, with a stand-in
// folder chooser: its form and texts, the two destination choices and the
// overwrite warning, the original location offered or not, OK following
// the checked items, the refusals of an unusable folder, a link resolved to
// its target, the tree expanded once per showing, and the close box.
#include "support/EventFixtures.h"
#include "support/FolderTreeFixtures.h"
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupOptionsModel.h"
#include "model/OptionFolderTreeModelBackup.h"
#include "model/RestoreModel.h"
#include "view/frame/TreeViewWidget.h"
#include "view/settings/RestoreWidget.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using qx::core::BackupActionController;
using qx::model::BackupOptionsModel;
using qx::view::RestoreWidget;

namespace restoretest {

const QString kRoot = "LHOSTPFS:";

QString folder(const QString& path)
{
    return qx::test::localFolderItem(path);
}

// One read of the engine, through one tick of the poller.
void read(const QString& parent, const QString& items)
{
    // The items are joined folder() strings, so one reply can hold several children, and an empty
    // string plays a folder without children.
    qx::test::replay(*BackupActionController::getInstance(),
                     {"<events>" + qx::test::readEvents(parent, items) + "</events>"});
}

// The folder ids asked for, taken from the first argument of the recorded calls. A test that
// compares the whole list clears the calls first, so that it covers one step only.
QStringList readsAsked()
{
    QStringList ids;
    for (const qx::fake::Call& call : qx::fake::calls("qxBackup_ReadChildren"))
        ids << QString::fromStdWString(call.args.at(0));
    return ids;
}

// The URIs the engine counts as included.
QStringList g_included;

// The stand-in chooser answers these, one per call; the captions asked.
QStringList g_answers;
// Grows by one entry per chooser call, cancelled or not, so its length tells how often the chooser
// opened.
QStringList g_captions;

// With no answer left it returns a null string, the same as after choose(QString()): the user
// cancelled.
QString chooseFromList(QWidget*, const QString& caption)
{
    g_captions << caption;
    return g_answers.isEmpty() ? QString() : g_answers.takeFirst();
}

} // namespace restoretest

// QTest runs init() and cleanup() around each test function and each data row, so every row starts
// with empty lists and without a dialog.
class RestoreWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void formAndTexts();
    void destinationChoicesAndTheWarning();
    void originalLocationOffered_data();
    void originalLocationOffered();
    void okFollowsTheCheckedItems();
    void emptyFolderIsRefused();
    void cancelledChooserKeepsThePath();
    void unusableFolderIsRefused_data();
    void unusableFolderIsRefused();
    void linkGivesItsCanonicalTarget();
    void originalLocationGivesTheEmptyPath();
    void treeExpandedOncePerShowing();
    void closeBoxRejects();

  private:
    // The default target gives options that already include something, so OK is enabled at once. A
    // test about OK itself passes an empty list.
    RestoreWidget* makeDialog(const QStringList& targets = {"/srv"});
    template <class T> T* named(const char* name) const
    {
        // Searches all descendants, but not the dialog itself, and gives null unless both name and
        // type match. A base class such as QWidget matches too.
        return m_dialog->findChild<T*>(QString::fromLatin1(name));
    }
    // Chooses the folder through the browse button and the stand-in.
    void choose(const QString& path);
    // A disabled button ignores the click, so callers need a dialog with at least one target
    // included.
    void clickOk() { QTest::mouseClick(named<QPushButton>("okButton"), Qt::LeftButton); }

    // Kept beside the dialog so that a test can ask the options directly what a click in the tree
    // changed.
    QSharedPointer<BackupOptionsModel> m_options;
    std::unique_ptr<RestoreWidget> m_dialog;
};

void RestoreWidgetTest::init()
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    edition::makeTest();
    // Asked for only after both resets and the edition, so that the tests work with a controller
    // that comes after them.
    QVERIFY(!BackupActionController::getInstance().isNull());
    restoretest::g_included.clear();
    // g_included is read at each call, not when the answer is set, so the include and exclude
    // answers below change what the next query reports.
    qx::fake::setAnswer("qxBackup_GetUriInclusionState", qx::test::inclusionAnswer([](const QString& uri) {
                            return restoretest::g_included.contains(uri) ? qx::test::Inclusion::Checked
                                                                         : qx::test::Inclusion::Unchecked;
                        }));
    // The URI asked for is ignored: "/srv" is the one folder the tests tick. The list and the
    // reply must name the same target, or the tree and the options would disagree.
    qx::fake::setAnswer("qxBackup_IncludeTargetUri", [](const qx::fake::Call&) {
        restoretest::g_included = QStringList({"/srv"});
        return qx::fake::Answer(L"<targets><target>/srv</target></targets>");
    });
    // Emptying the whole list is enough, since it never holds more than the one folder.
    qx::fake::setAnswer("qxBackup_ExcludeTargetUri", [](const qx::fake::Call&) {
        restoretest::g_included.clear();
        return qx::fake::Answer(L"<targets/>");
    });
    restoretest::g_answers.clear();
    restoretest::g_captions.clear();
    // The chooser is set on the class, not on a dialog, so it must be in place before a test
    // browses and is taken back in cleanup().
    RestoreWidget::setFolderChooserForTesting(&restoretest::chooseFromList);
}

void RestoreWidgetTest::cleanup()
{
    // The dialog goes first, while the chooser and the controllers it was built over are still
    // there.
    m_dialog.reset();
    RestoreWidget::setFolderChooserForTesting(nullptr);
    qx::core::ActionControllerLazyFactory::reset();
}

RestoreWidget* RestoreWidgetTest::makeDialog(const QStringList& targets)
{
    m_options = qx::test::localOptionsWithTargets(targets);
    // The dialog has no parent, so m_dialog is its only owner. The returned pointer is valid until
    // the next makeDialog() or cleanup().
    m_dialog.reset(new RestoreWidget(m_options, qx::model::ETREE_LOCALHOST, nullptr));
    return m_dialog.get();
}

void RestoreWidgetTest::choose(const QString& path)
{
    // The answer is queued before the click, because click() runs the connected slots at once and
    // the chooser takes its answer there.
    restoretest::g_answers << path;
    named<QPushButton>("fileBrowseButton")->click();
}

void RestoreWidgetTest::formAndTexts()
{
    makeDialog();
    // findChild does not consider the dialog itself, so this is a widget of that name inside it.
    QCOMPARE(named<QWidget>("RestoreWidget")->size(), QSize(755, 453));
    QVERIFY(named<QLineEdit>("fileDestinationLineEdit")->isReadOnly());
    QCOMPARE(named<QLabel>("fileRestoreLocationLabel")->minimumHeight(), 32);
    QVERIFY(named<QLabel>("fileRestoreLocationLabel")->font().bold());
    QCOMPARE(named<QPushButton>("fileBrowseButton")->maximumHeight(), 25);
    qx::view::TreeViewWidget* tree = named<qx::view::TreeViewWidget>("treeWidget");
    QVERIFY(tree);
    QCOMPARE(tree->header()->objectName(), QString("restoreTreeViewHeader"));
    QCOMPARE(tree->parentWidget(), named<QWidget>("fileRestoreTreeFrame"));

    const QList<QPair<const char*, const char*>> texts = {
        {"fileOriginalRadioButton", "QT_BCKP_RESTORE_DEFAULT_LOCATION"},
        {"fileSelectRadioButton", "QT_BCKP_RESTORE_ADVANCED_LOCATION"},
        {"fileDestinationLabel", "QT_BACKUP_BCKP_EVENTLOGGER_HEADER_TYPE"},
        {"fileBrowseButton", "QT_BACKUP_BCKP_EVENTLOGGER_BUTTONCHANGEPATH"},
        {"fileRestoreLocationLabel", "QT_SYNC_SELECT_DEST_FOLDER"},
        {"okButton", "QT_BACKUP_BCKP_MAIN_INTERFACE_FILE_RESTORE"},
        {"rejectButton", "BCKP_G_CANCEL"},
    };
    for (const auto& text : texts) {
        QWidget* widget = named<QWidget>(text.first);
        // Labels, radio buttons and push buttons all have a "text" property, so one lookup by name
        // serves them without a cast. The cancel button, for example, must show
        // "T(BCKP_G_CANCEL)".
        const QString shown = widget->property("text").toString();
        QCOMPARE(shown, QString("T(%1)").arg(text.second));
    }
    QCOMPARE(m_dialog->treeModel()->headerData(0, Qt::Horizontal).toString(),
             QString("T(QT_BCKP_RESTORE_CHOOSE_FILE_FOLDER)"));
    // Another folder is the first choice.
    QVERIFY(named<QRadioButton>("fileSelectRadioButton")->isChecked());
    QVERIFY(named<QWidget>("fileOtherLocationWidget")->isEnabled());
    QVERIFY(m_dialog->getRestoreModel()->getPath().isEmpty());
}

void RestoreWidgetTest::destinationChoicesAndTheWarning()
{
    makeDialog();
    // The original location has to be offered first: click() does nothing on a disabled radio
    // button.
    m_dialog->setRestoreToOriginalLocation(true, false);
    choose("/tmp");
    QCOMPARE(named<QLineEdit>("fileDestinationLineEdit")->text(), QString("/tmp"));

    // The second round shows that the warning comes at every change to the original location, not
    // just at the first.
    for (int round = 0; round < 2; ++round) {
        // Armed before the click, since a modal warning would keep click() from returning until
        // something answers it.
        qx::test::ModalAnswer warning = qx::test::autoAnswerNextModal(QDialog::Accepted);
        named<QRadioButton>("fileOriginalRadioButton")->click();
        QVERIFY(warning.answered());
        QVERIFY2(warning.text().contains("T(QT_BCKP_RESTORE_OVER_WRITE_WARNING)"),
                 qPrintable(warning.text()));
        QVERIFY(named<QLineEdit>("fileDestinationLineEdit")->text().isEmpty());
        QVERIFY(!named<QWidget>("fileOtherLocationWidget")->isEnabled());

        // Armed to catch a warning that must not come. The short wait below runs the event loop,
        // so that a late one would still be seen.
        qx::test::ModalAnswer none = qx::test::autoAnswerNextModal(QDialog::Accepted, 300);
        named<QRadioButton>("fileSelectRadioButton")->click();
        QTest::qWait(20);
        QVERIFY(!none.answered());
        QVERIFY(named<QWidget>("fileOtherLocationWidget")->isEnabled());
        // Going back to another folder does not bring "/tmp" back: the user has to choose again.
        QVERIFY(named<QLineEdit>("fileDestinationLineEdit")->text().isEmpty());
    }
}

void RestoreWidgetTest::originalLocationOffered_data()
{
    // "allowed" governs the enabled state and the tool tip, "hideButtons" the visibility of both
    // radio buttons.
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("hideButtons");
    QTest::newRow("neither offered nor shown") << false << true;
    QTest::newRow("shown, not offered") << false << false;
    QTest::newRow("offered") << true << false;
}

void RestoreWidgetTest::originalLocationOffered()
{
    QFETCH(bool, allowed);
    QFETCH(bool, hideButtons);
    makeDialog();
    m_dialog->initRestorePopup();
    m_dialog->setRestoreToOriginalLocation(allowed, hideButtons);
    QRadioButton* original = named<QRadioButton>("fileOriginalRadioButton");
    QRadioButton* other = named<QRadioButton>("fileSelectRadioButton");
    // The dialog is never shown here, so isVisible() would be false in every row. isHidden() tells
    // whether the button itself was hidden.
    QCOMPARE(original->isHidden(), hideButtons);
    QCOMPARE(other->isHidden(), hideButtons);
    QCOMPARE(original->isEnabled(), allowed);
    // The tool tip gives the reason only while the choice is refused, and must be empty once it is
    // offered.
    QCOMPARE(original->toolTip(),
             allowed ? QString() : QString("<html>T(QT_BACKUP_BCKP_LH_RESTORE_VISIT)</html>"));
    // Holds for every row: offering the original location does not select it.
    QVERIFY(other->isChecked());
    QVERIFY(!original->isChecked());
    QVERIFY(named<QWidget>("fileOtherLocationWidget")->isEnabled());
    QVERIFY(named<QLineEdit>("fileDestinationLineEdit")->text().isEmpty());
}

void RestoreWidgetTest::okFollowsTheCheckedItems()
{
    // No target is included, so OK has to start disabled.
    makeDialog({});
    m_dialog->show();
    // The click further down needs a laid-out viewport, as the position of the check box is
    // computed from the row's rectangle.
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    restoretest::read(restoretest::kRoot, restoretest::folder("/home") + restoretest::folder("/srv"));
    QPushButton* ok = named<QPushButton>("okButton");
    QVERIFY(!ok->isEnabled());

    // The user ticks "srv", then unticks it.
    qx::view::TreeViewWidget* view = m_dialog->treeView();
    // Rows follow the reply: "/home" is row 0 and "/srv" is row 1.
    const QModelIndex srv = m_dialog->treeModel()->index(1, 0);
    QCOMPARE(srv.data().toString(), QString("srv"));
    // The first click goes through the include answer, which makes "/srv" a target and enables OK.
    // The second goes through the exclude answer, which leaves no target and disables it.
    for (bool tick : {true, false}) {
        QStyleOptionViewItem option;
        option.initFrom(view->viewport());
        option.rect = view->visualRect(srv);
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = srv.data().toString();
        // The style works out where the check box lies from the rectangle and the features set
        // above. Clicking its centre ticks the item, where a click on the text would only select
        // it.
        const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
        QTRY_COMPARE(ok->isEnabled(), tick);
        QCOMPARE(m_options->hasTargetsIncluded(), tick);
    }
}

void RestoreWidgetTest::emptyFolderIsRefused()
{
    makeDialog();
    m_dialog->show();
    // OK is enabled by the included target, so the refusal below can only come from the missing
    // folder.
    QVERIFY(named<QPushButton>("okButton")->isEnabled());
    qx::test::ModalAnswer error = qx::test::autoAnswerNextModal(QDialog::Accepted);
    clickOk();
    QVERIFY(error.answered());
    QVERIFY2(error.text().contains("T(QT_SYNC_EXPORT_SELECT_FOLDER)"), qPrintable(error.text()));
    QVERIFY(m_dialog->isVisible());
    // Rejected is also the result of a dialog that has not ended yet, so the visibility check
    // above is what proves it stayed open.
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QVERIFY(named<QRadioButton>("fileSelectRadioButton")->isChecked());
}

void RestoreWidgetTest::cancelledChooserKeepsThePath()
{
    makeDialog();
    choose("/var/restored");
    choose(QString());
    QCOMPARE(named<QLineEdit>("fileDestinationLineEdit")->text(), QString("/var/restored"));
    // Two captions show that the second chooser really opened and was cancelled, so the kept path
    // is not due to a click without effect.
    QCOMPARE(restoretest::g_captions,
             QStringList({"T(QT_SYNC_EXPORT_SELECT_FOLDER)", "T(QT_SYNC_EXPORT_SELECT_FOLDER)"}));
}

void RestoreWidgetTest::unusableFolderIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("removed after it was chosen") << "removed";
    QTest::newRow("a file") << "file";
    QTest::newRow("a dangling link") << "dangling";
}

void RestoreWidgetTest::unusableFolderIsRefused()
{
    QFETCH(QString, kind);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString chosen = scratch.filePath("chosen");
    // The folder exists while it is chosen and is spoilt afterwards, so the refusal must come from
    // a check made at OK.
    QVERIFY(QDir().mkpath(chosen));
    makeDialog();
    m_dialog->show();
    choose(chosen);
    if (kind == "removed") {
        QVERIFY(QDir(chosen).removeRecursively());
    } else if (kind == "file") {
        // The folder has to go first, because the file takes over the very same path.
        QVERIFY(QDir(chosen).removeRecursively());
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir(chosen).removeRecursively());
        // The link exists but "nowhere" does not, so the path proves unusable only when the link
        // is followed.
        QVERIFY(QFile::link(scratch.filePath("nowhere"), chosen));
    }

    qx::test::ModalAnswer error = qx::test::autoAnswerNextModal(QDialog::Accepted);
    clickOk();
    QVERIFY(error.answered());
    QVERIFY2(error.text().contains("T(QT_SYNC_EXPORT_SELECT_FOLDER)"), qPrintable(error.text()));
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    // Nothing reached the request, and the choice stays for the user.
    QVERIFY(m_dialog->getRestoreModel()->getPath().isEmpty());
    QCOMPARE(named<QLineEdit>("fileDestinationLineEdit")->text(), chosen);
}

void RestoreWidgetTest::linkGivesItsCanonicalTarget()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QVERIFY(QDir().mkpath(scratch.filePath("real/inner")));
    QVERIFY(QFile::link(scratch.filePath("real"), scratch.filePath("link")));
    makeDialog();
    m_dialog->show();
    // The link is in the middle of the path: "link/inner" has to come out as "real/inner".
    choose(scratch.filePath("link/inner"));
    clickOk();
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QVERIFY(!m_dialog->isVisible());
    // The expected path is made canonical too, since the temporary folder may itself lie behind a
    // link.
    QCOMPARE(m_dialog->getRestoreModel()->getPath(), QDir(scratch.filePath("real/inner")).canonicalPath());
}

void RestoreWidgetTest::originalLocationGivesTheEmptyPath()
{
    makeDialog();
    m_dialog->setRestoreToOriginalLocation(true, false);
    m_dialog->show();
    // The path of a new dialog is empty already. A value set beforehand makes the empty path at
    // the end prove that OK wrote it.
    m_dialog->getRestoreModel()->setPath("/previous");
    qx::test::ModalAnswer warning = qx::test::autoAnswerNextModal(QDialog::Accepted);
    named<QRadioButton>("fileOriginalRadioButton")->click();
    QVERIFY(warning.answered());
    clickOk();
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(m_dialog->getRestoreModel()->getPath(), QString(""));
}

void RestoreWidgetTest::treeExpandedOncePerShowing()
{
    makeDialog();
    // Drops the calls made while the dialog was built, so that the next list holds only what
    // showing it asks for.
    qx::fake::clearCalls();
    m_dialog->show();
    // Only the root is asked for: the subfolders are not known until its reply arrives.
    QCOMPARE(restoretest::readsAsked(), QStringList({restoretest::kRoot}));
    restoretest::read(restoretest::kRoot, restoretest::folder("/home") + restoretest::folder("/srv"));
    QCOMPARE(m_dialog->treeModel()->rowCount(), 2);
    // Opened to depth 3: both top folders open and read.
    const QModelIndex home = m_dialog->treeModel()->index(0, 0);
    QVERIFY(m_dialog->treeView()->isExpanded(home));
    QVERIFY(restoretest::readsAsked().contains("LHOSTPFS:/home/"));
    QVERIFY(restoretest::readsAsked().contains("LHOSTPFS:/srv/"));
    restoretest::read("LHOSTPFS:/home/", restoretest::folder("/home/u"));
    restoretest::read("LHOSTPFS:/srv/", QString());

    // Another load while the dialog stays shown does not expand again.
    qx::fake::clearCalls();
    // Loads the tree again without a new showing. The indexes taken before are not used after
    // this; the row is looked up afresh.
    m_dialog->treeModel()->InitAllFolderDisplay(false);
    restoretest::read(restoretest::kRoot, restoretest::folder("/home") + restoretest::folder("/srv"));
    QVERIFY(!m_dialog->treeView()->isExpanded(m_dialog->treeModel()->index(0, 0)));
    // A collapsed folder is not read, so the root stays the only request.
    QCOMPARE(restoretest::readsAsked(), QStringList({restoretest::kRoot}));

    // The next showing loads and expands once more.
    m_dialog->hide();
    qx::fake::clearCalls();
    m_dialog->show();
    restoretest::read(restoretest::kRoot, restoretest::folder("/home"));
    QVERIFY(m_dialog->treeView()->isExpanded(m_dialog->treeModel()->index(0, 0)));
    // The exact list shows one read of the root and one of the only folder replied, so the
    // expansion ran once.
    QCOMPARE(restoretest::readsAsked(), QStringList({restoretest::kRoot, "LHOSTPFS:/home/"}));
}

void RestoreWidgetTest::closeBoxRejects()
{
    makeDialog();
    QTimer::singleShot(0, m_dialog.get(), [this] { named<QPushButton>("closeButton")->click(); });
    // Never a hang: a dialog that would not close ends with its own code.
    QTimer::singleShot(10000, m_dialog.get(), [this] { m_dialog->done(42); });
    // exec() blocks, so both timers are set before it and fire in its loop. The dialog is their
    // context object, so the long one cannot fire after cleanup() has deleted it. Rejected is 0,
    // so an end through done(42) fails the comparison.
    QCOMPARE(m_dialog->exec(), int(QDialog::Rejected));
}

QX_TEST_CLASS(RestoreWidgetTest)

#include "RestoreWidgetTest.moc"
