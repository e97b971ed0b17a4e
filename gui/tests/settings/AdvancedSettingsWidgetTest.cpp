// The settings panel over the fake engine, offscreen: each control to the
// options it writes, the options to the controls, the sliders, live backup
// and all files, the estimates against the free space and the online space,
// the next-step permission, the two variants and their texts, values the
// controls cannot show kept through an unrelated edit, and the mail tab.
#include "support/EventFixtures.h"
#include "support/FolderTreeFixtures.h"
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "branding/TestEdition.h"
#include "controller/FlowDialogs.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "core/FileUtils.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupOptionsModel.h"
#include "model/BackupProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "model/NeedSyncModel.h"
#include "model/OptionFolderTreeModelBackup.h"
#include "model/SyncMailOptionsModel.h"
#include "view/frame/TreeViewWidget.h"
#include "view/settings/AdvancedSettingsWidget.h"
#include "view/settings/CalendarWidget.h"
#include "view/settings/GraphicalCalendarDialog.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>

using qx::model::BackupOptionsModel;
using qx::model::BackupProfileModel;
using qx::view::AdvancedSettingsWidget;

namespace paneltest {

// The index in these tables is a slider position: shownCases() sets kSizes[i] in the options and
// expects position i with the text of kSizeKeys[i]. Position 0 is 500 * 1024 bytes and position 4
// is 1000 * 1048576. Keep the two tables in step.
const char* const kSizes[] = {"512000", "1048576", "10485760", "104857600", "1048576000"};
const char* const kSizeKeys[] = {"500KB", "1MB", "10MB", "100MB", "1GB"};
// Paired by index like the sizes, so 14 days belongs to slider position 2 and to TWO_WEEKS.
const char* const kDays[] = {"1", "7", "14", "30", "90"};
const char* const kDayKeys[] = {"ONE_DAY", "ONE_WEEK", "TWO_WEEKS", "ONE_MONTH", "THREE_MONTHS"};

// Has the same yyyyMMdd form as the absolute date in the options, so the two can be compared as
// text.
QString today()
{
    return QDate::currentDate().toString("yyyyMMdd");
}

// The options of the current rule as "name=value" facts.
QMap<QString, QString> factsOf(const BackupOptionsModel& options)
{
    auto on = [](bool flag) { return QString(flag ? "on" : "off"); };
    // A filter's fact joins its switch and its value with a colon, so a test sees both at once:
    // "off:iso" is a filter switched off whose text was kept. The size counts as on when either
    // the local or the online size filter is selected.
    return {{"doc", on(options.isDocumentSelected())},
            {"photos", on(options.isPhotosSelected())},
            {"music", on(options.isMusiqueSelected())},
            {"video", on(options.isVideoSelected())},
            {"sheets", on(options.isSpreadSheetSelected())},
            {"slides", on(options.isPresentationSelected())},
            {"all", on(options.isAllFilesSelected())},
            {"some", on(options.isSomeFilesSelected())},
            {"other", on(options.isOtherFilesSelected()) + ":" + options.getOtherFiles()},
            {"size", on(options.isSizeFilterSelected() || options.isOnlineSizeFilterSelected()) + ":" +
                         options.getSizeFilter()},
            {"relative", on(options.isRelativeDateFilterSelected()) + ":" + options.getRelativeDateFilter()},
            {"absolute", on(options.isAbsoluteDateFilterSelected()) + ":" + options.getAbsoluteDateFilter()},
            {"revisions", QString::number(options.getNbRevisionsToKeep())},
            {"live", on(options.isLiveBackup())},
            {"start", on(options.isAutoStartBackup())},
            {"verify", on(options.isFileVerificationActivated())},
            {"mail", on(options.isMailerSelected())}};
}

// Counts the calls recorded so far, so a test either compares two readings or clears the calls
// first and expects an exact number.
int estimatesStarted()
{
    return int(qx::fake::calls("qxBackup_StartSizeEstimator").size());
}

// The engine's answer for the install folder's drive, in MiB.
void freeSpace(quint64 mib)
{
    // The capacity is given as twice the free space, so 100 MiB free comes with a drive of 200
    // MiB. Calling this again replaces the answer, even after a panel has been opened.
    qx::fake::setAnswer("qxBackup_GetDeviceCapacity",
                        qx::fake::Answer(QString("<engine><device capacity=\"%1\" free=\"%2\"/></engine>")
                                             .arg(mib * 2)
                                             .arg(mib)
                                             .toStdWString()));
}

// Wraps each path in a target element and returns those elements as a node list, the form that
// setTargets() takes.
QDomNodeList targetList(const QStringList& paths)
{
    // The elements are created by this document, so it is static in order to outlive the list
    // handed back.
    static QDomDocument document;
    QDomElement list = document.createElement("targets");
    for (const QString& path : paths) {
        QDomElement target = document.createElement("target");
        target.appendChild(document.createTextNode(path));
        list.appendChild(target);
    }
    return list.childNodes();
}

} // namespace paneltest

// Each test sets the edition flags and engine answers it needs, calls open() to build models and
// panel, then acts on one side and checks the other. The flags come first because open() creates
// the panel. The members are rebuilt for every test and every data row, so no test may count on
// what an earlier one left behind.
class AdvancedSettingsWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs init() before and cleanup() after each test function, and again around each
    // data row. A slot ending in _data fills the rows for the slot of the same name.
    void init();
    void cleanup();
    void controlToModel_data();
    void controlToModel();
    void modelToWidgets_data();
    void modelToWidgets();
    void copyingBackWritesNothing();
    void eitherSliderMovesBoth_data();
    void eitherSliderMovesBoth();
    void liveBackupChecksAndDisablesStartUp();
    void allFilesKeepsTheSevenChecked();
    void unshownValuesSurviveAnUnrelatedEdit();
    void noCurrentRuleWritesNothing();
    void localEstimate_data();
    void localEstimate();
    void onlineEstimate_data();
    void onlineEstimate();
    void quotaWarningOncePerEstimate();
    void permission_data();
    void permission();
    void twoPanelsEachSendTheirFirst();
    void variants_data();
    void variants();
    void onlineEstimateLineIsWhole_data();
    void onlineEstimateLineIsWhole();
    void texts();
    void accountPanelAndSpaceBar();
    void needSyncFollowsEdits();
    void aFolderClickRefreshesTheTreeOnce();
    void mailTabAbsentWithoutMailBackup();
    void mailFirstInitialisation();
    void mailTwoProgramsFound();
    void mailUnsupportedKindHidden();
    void mailControlsToModel();

  private:
    // A profile with a LOCAL and an ONLINE file rule, `location` current,
    // prepared by the caller, then the panel made and opened on it as the
    // windows' openers do.
    AdvancedSettingsWidget* open(qx::model::SyncRuleLocation location,
                                 const std::function<void(BackupOptionsModel&)>& prepare = {});
    // Searches the whole widget tree below the panel and returns null when no widget has this name
    // and type. Where two widgets share a name, search from a nearer parent instead, as
    // mailUnsupportedKindHidden() does.
    template <class T> T* named(const char* name) const
    {
        return m_panel->findChild<T*>(QString::fromLatin1(name));
    }

    // Kept so that a test can change the edition's flags between init() and open().
    QSharedPointer<edition::TestEdition> m_edition;
    QSharedPointer<BackupProfileModel> m_profile;
    QSharedPointer<BackupOptionsModel> m_options;
    // Made without a parent widget, so this pointer is its only owner.
    std::unique_ptr<AdvancedSettingsWidget> m_panel;
    // Watches the panel's tree model and therefore has to go before the panel does.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void AdvancedSettingsWidgetTest::init()
{
    // The engine and the controller factory are reset before any answer is set, so the answers
    // below belong to this test alone.
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    m_edition = edition::makeTest();
    // A failed check in init() makes Qt Test skip the test function, so no test runs without a
    // controller.
    QVERIFY(!qx::core::BackupActionController::getInstance().isNull());
    // Every folder the tree asks about is reported as unchecked unless a test sets another answer.
    qx::fake::setAnswer("qxBackup_GetUriInclusionState", qx::test::inclusionAnswer([](const QString&) {
                            return qx::test::Inclusion::Unchecked;
                        }));
    // 1000 MiB free is the starting point; tests about the space set their own figure after
    // open().
    paneltest::freeSpace(1000);
    // This choice is held by the class and not by a panel, so without the reset one mail test
    // would decide the outcome of the next.
    AdvancedSettingsWidget::resetMailerChoiceForTesting();
}

// Takes things down from the outside in: the tester looks at the panel's tree model and the panel
// works on the profile and its options, so each goes before what it uses.
void AdvancedSettingsWidgetTest::cleanup()
{
    m_tester.reset();
    m_panel.reset();
    m_profile.reset();
    m_options.reset();
    // The makers set by accountPanelAndSpaceBar() capture that test's local variables by
    // reference, so they must not stay installed once it has returned.
    qx::controller::FlowDialogs::setAccountPanelMaker({});
    qx::controller::FlowDialogs::setSpaceBarMaker({});
}

// The order matters. The rules have to exist before one can be current, `prepare` has to write
// into the current rule, and the panel is made on options that are already filled. Only then are
// the location, the texts and the tabs brought up to date and the panel shown.
AdvancedSettingsWidget*
AdvancedSettingsWidgetTest::open(qx::model::SyncRuleLocation location,
                                 const std::function<void(BackupOptionsModel&)>& prepare)
{
    m_profile.reset(new BackupProfileModel);
    m_profile->setProfileName("panel");
    m_options = m_profile->getOptionModel();
    // Both locations get a rule, so selecting either one finds something to make current.
    m_options->addSyncRule(
        QSharedPointer<qx::model::SyncRule>(new qx::model::SyncRule(qx::model::LOCAL, qx::model::FILE)));
    m_options->addSyncRule(
        QSharedPointer<qx::model::SyncRule>(new qx::model::SyncRule(qx::model::ONLINE, qx::model::FILE)));
    // Selected before `prepare` runs, because the setters called there write to the current rule.
    m_options->selectSyncRuleLocation(location);
    m_options->setNbRevisionsToKeep(3);
    // The default argument is an empty function, and calling an empty std::function throws.
    if (prepare)
        prepare(*m_options);
    m_panel.reset(new AdvancedSettingsWidget(m_profile, nullptr, true));
    // In this mode a broken model rule, such as a wrong row count or parent, is reported as a
    // failure of the running test.
    m_tester.reset(new QAbstractItemModelTester(m_panel->treeModel().data(),
                                                QAbstractItemModelTester::FailureReportingMode::QtTest));
    // The first selection was made before there was a panel, so it is repeated now that one can
    // follow it.
    m_options->selectSyncRuleLocation(location);
    m_panel->slot_localize();
    m_panel->updateTabList(location);
    // A child widget counts as visible only when its window is shown, so the isVisible() checks in
    // the tests depend on this call.
    m_panel->show();
    return m_panel.get();
}

// --- Widgets to model.

namespace paneltest {

// One user action and its expected effect: `prepare` fills the options before the panel opens,
// `act` works a control, and `fact` is the key in factsOf() whose value must then equal
// `expected`.
struct Edit {
    const char* name;
    qx::model::SyncRuleLocation location;
    std::function<void(BackupOptionsModel&)> prepare;
    std::function<void(AdvancedSettingsWidget&)> act;
    const char* fact;
    QString expected;
};

// The counterpart of named() for functions outside the test class; it too returns null when
// nothing matches.
template <class T> T* in(AdvancedSettingsWidget& panel, const char* name)
{
    return panel.findChild<T*>(QString::fromLatin1(name));
}

// The returned function keeps the pointer and not a copy of the text, so pass string literals.
// Like a user's click, click() does nothing on a disabled button, so the control has to be enabled
// by then.
std::function<void(AdvancedSettingsWidget&)> click(const char* name)
{
    return [name](AdvancedSettingsWidget& panel) { in<QAbstractButton>(panel, name)->click(); };
}

// A slider signals only when its value changes, so the position has to differ from the one shown
// after opening.
std::function<void(AdvancedSettingsWidget&)> slide(const char* name, int position)
{
    return [name, position](AdvancedSettingsWidget& panel) { in<QSlider>(panel, name)->setValue(position); };
}

// Puts the rule in the state where single file types count. With all files selected the type boxes
// are checked and disabled, and a click on them would have no effect.
void someFiles(BackupOptionsModel& options)
{
    options.selectAllFiles(false);
    options.selectSomeFiles(true);
}

// Built once on first use, so an index handed out by controlToModel_data() names the same row in
// controlToModel().
const QList<Edit>& edits()
{
    using qx::model::LOCAL;
    using qx::model::ONLINE;
    // Switching a filter off does not treat all values alike, and the rows pin that down. The size
    // keeps its value (off:10485760) and so do the other extensions (off:iso), while the relative
    // date goes from 30 back to 1 and the absolute date from 20200102 to today.
    static const QList<Edit> list = {
        {"document box", LOCAL, someFiles, click("documentCheckBox"), "doc", "on"},
        {"photos box", LOCAL, someFiles, click("photosCheckBox"), "photos", "on"},
        {"music box", LOCAL, someFiles, click("musicCheckBox"), "music", "on"},
        {"video box", LOCAL, someFiles, click("videoCheckBox"), "video", "on"},
        {"spreadsheet box", LOCAL, someFiles, click("spreadsheetsCheckBox"), "sheets", "on"},
        {"presentation box", LOCAL, someFiles, click("presentationCheckBox"), "slides", "on"},
        {"document box off", LOCAL,
         [](BackupOptionsModel& options) {
             // This row starts with the type already selected, so the click has to take it out
             // again.
             someFiles(options);
             options.selectDocumentFiles(true);
         },
         click("documentCheckBox"), "doc", "off"},
        {"all files", LOCAL, someFiles, click("allFileRadioButton"), "all", "on"},
        {"only these files", LOCAL, [](BackupOptionsModel& options) { options.selectAllFiles(true); },
         click("selectFileRadioButton"), "some", "on"},
        {"other extensions", LOCAL, someFiles,
         [](AdvancedSettingsWidget& panel) {
             // The text is entered first and the box checked afterwards. Semicolon, blank and
             // comma all separate, and the empty entry between the two commas is dropped, so "doc;
             // xls,,pdf" becomes "doc,xls,pdf".
             in<QLineEdit>(panel, "othersFilesLineEdit")->setText("doc; xls,,pdf");
             in<QAbstractButton>(panel, "otherCheckBox")->click();
         },
         "other", "on:doc,xls,pdf"},
        {"other extensions off", LOCAL,
         [](BackupOptionsModel& options) {
             // The extension is stored before the filter is switched on, so the click shows that
             // unchecking the box clears the switch and leaves "iso" in place.
             someFiles(options);
             options.setCustomFileExtension("iso");
             options.selectOtherFiles(true);
         },
         click("otherCheckBox"), "other", "off:iso"},
        {"size slider", LOCAL, {}, slide("sizeFilterSlider", 3), "size", "on:104857600"},
        {"size box off", LOCAL,
         [](BackupOptionsModel& options) { options.selectSizeFilter(true, false, "10485760", "512000"); },
         click("sizeFilterCheckbox"), "size", "off:10485760"},
        {"size box on", LOCAL, {}, click("sizeFilterCheckbox"), "size", "on:512000"},
        {"online size slider", ONLINE, {}, slide("sizeFilterSliderOnline", 2), "size", "on:10485760"},
        {"online size box", ONLINE, {}, click("sizeFilterCheckboxOnline"), "size", "on:512000"},
        {"day slider", LOCAL, {}, slide("dateFilterSlider", 2), "relative", "on:14"},
        {"day slider to the end", LOCAL, {}, slide("dateFilterSlider", 4), "relative", "on:90"},
        {"relative date choice", LOCAL, {}, click("lastDateRadio"), "relative", "on:1"},
        {"no date filter: relative", LOCAL,
         [](BackupOptionsModel& options) { options.selectRelativeDateFilter(true, "30"); },
         click("noDateFilterRadio"), "relative", "off:1"},
        {"no date filter: absolute", LOCAL,
         [](BackupOptionsModel& options) { options.selectAbsoluteDateFilter(true, "20200102"); },
         click("noDateFilterRadio"), "absolute", "off:" + today()},
        {"calendar choice", LOCAL, {}, click("calendarRadio"), "absolute", "on:" + today()},
        {"calendar date",
         LOCAL,
         {},
         [](AdvancedSettingsWidget& panel) {
             // Setting the date is enough to switch the absolute filter on; this row never clicks
             // the calendar's radio button.
             panel.calendarField()->findChild<QDateEdit*>()->setDate(QDate(2025, 3, 14));
         },
         "absolute",
         "on:20250314"},
        {"revisions",
         LOCAL,
         {},
         [](AdvancedSettingsWidget& panel) { in<QSpinBox>(panel, "revisionNumber")->setValue(7); },
         "revisions",
         "7"},
        {"live backup", LOCAL, {}, click("liveBackupCheckBox"), "live", "on"},
        {"live backup starts at start-up", LOCAL, {}, click("liveBackupCheckBox"), "start", "on"},
        {"start-up", LOCAL, {}, click("autoSaveCheckBox"), "start", "on"},
        {"verification", LOCAL, {}, click("fileIntegrityCheckbox"), "verify", "on"},
        {"any edit drops the mail rule", LOCAL,
         [](BackupOptionsModel& options) { options.selectMailerFiles(true); }, click("autoSaveCheckBox"),
         "mail", "off"},
    };
    return list;
}

} // namespace paneltest

void AdvancedSettingsWidgetTest::controlToModel_data()
{
    // The column carries an index because an Edit holds std::function members, which a test column
    // could take only as a registered metatype.
    QTest::addColumn<int>("edit");
    for (int i = 0; i < paneltest::edits().size(); ++i)
        QTest::newRow(paneltest::edits().at(i).name) << i;
}

void AdvancedSettingsWidgetTest::controlToModel()
{
    QFETCH(int, edit);
    const paneltest::Edit& row = paneltest::edits().at(edit);
    // Set for all rows before the panel is made; the verification row is the one that clicks
    // fileIntegrityCheckbox.
    m_edition->verification = true;
    open(row.location, row.prepare);
    // Read after open(), so estimates started by the opening itself do not count as the edit's.
    const int before = paneltest::estimatesStarted();
    row.act(*m_panel);
    // A misspelt fact gives an empty string, which no row expects, so the mistake shows up as a
    // failure.
    QCOMPARE(paneltest::factsOf(*m_options).value(row.fact), row.expected);
    // The edit asked for a new estimate of the edited rule.
    QVERIFY(paneltest::estimatesStarted() > before);
    // An edit has to stay in the rule it was made in and must not make the other location current.
    QCOMPARE(m_options->getCurrentSyncRule()->getLocation(), row.location);
}

// --- Model to widgets.

namespace paneltest {

// The opposite direction to Edit: `prepare` changes the options of a panel already open, and
// `look` describes the widgets as text to compare with `expected`.
struct Shown {
    const char* name;
    std::function<void(BackupOptionsModel&)> prepare;
    std::function<QString(AdvancedSettingsWidget&)> look;
    QString expected;
};

// Writes "x" or "-" per button for checked or not, followed by "d" when it is disabled. "xxd"
// therefore means that the first is checked and the second is checked and disabled.
QString checked(AdvancedSettingsWidget& panel, std::initializer_list<const char*> names)
{
    QString states;
    for (const char* name : names) {
        QAbstractButton* button = in<QAbstractButton>(panel, name);
        states += QString(button->isChecked() ? "x" : "-") + (button->isEnabled() ? "" : "d");
    }
    return states;
}

// Gives nine marks in the order of the names below and then the state of the extensions field. In
// "-xx---x-- noedit" the marks at 2, 3 and 7 are the choice of single types, documents and music.
std::function<QString(AdvancedSettingsWidget&)> families()
{
    return [](AdvancedSettingsWidget& panel) {
        return checked(panel, {"allFileRadioButton", "selectFileRadioButton", "documentCheckBox",
                               "spreadsheetsCheckBox", "photosCheckBox", "presentationCheckBox",
                               "musicCheckBox", "videoCheckBox", "otherCheckBox"}) +
               (in<QLineEdit>(panel, "othersFilesLineEdit")->isEnabled() ? " edit" : " noedit");
    };
}

// Joins the box, the slider position and the label, as in "x3 T(...100MB)", so a label that
// disagrees with its slider fails the same comparison.
QString slider(AdvancedSettingsWidget& panel, const char* box, const char* slider, const char* label)
{
    return checked(panel, {box}) + QString::number(in<QSlider>(panel, slider)->value()) + " " +
           in<QLabel>(panel, label)->text();
}

// Builds a new list on each call. Both modelToWidgets_data() and modelToWidgets() call it and
// share only an index, so the order must not vary between calls.
QList<Shown> shownCases()
{
    QList<Shown> list = {
        {"all files", [](BackupOptionsModel& options) { options.selectAllFiles(true); }, families(),
         "x-xdxdxdxdxdxdxd noedit"},
        {"families",
         [](BackupOptionsModel& options) {
             someFiles(options);
             options.selectDocumentFiles(true);
             options.selectMusiqueFiles(true);
         },
         families(), "-xx---x-- noedit"},
        {"other extensions",
         [](BackupOptionsModel& options) {
             someFiles(options);
             options.setCustomFileExtension("iso img");
             options.selectOtherFiles(true);
         },
         [](AdvancedSettingsWidget& panel) {
             // The field shows "iso,img" for the "iso img" that was set, and it is enabled only
             // because its box is checked.
             return families()(panel) + " " + in<QLineEdit>(panel, "othersFilesLineEdit")->text();
         },
         "-x------x edit iso,img"},
        {"2,000,000 bytes",
         [](BackupOptionsModel& options) { options.selectSizeFilter(true, false, "2000000", ""); },
         [](AdvancedSettingsWidget& panel) {
             // 2,000,000 is no entry of kSizes, so the slider falls back to position 0 and its
             // label while the box stays checked. unshownValuesSurviveAnUnrelatedEdit() shows that
             // the stored value is kept all the same.
             return slider(panel, "sizeFilterCheckbox", "sizeFilterSlider", "sizeFilterSelectedLabel");
         },
         "x0 T(BCKP_ADVANCED_SETTINGS_PANEL_SIZE_FILTER_500KB)"},
        {"revisions", [](BackupOptionsModel& options) { options.setNbRevisionsToKeep(8); },
         [](AdvancedSettingsWidget& panel) {
             return QString::number(in<QSpinBox>(panel, "revisionNumber")->value());
         },
         "8"},
        {"live backup", [](BackupOptionsModel& options) { options.setLiveBackup(true); },
         [](AdvancedSettingsWidget& panel) {
             // Only live backup is set here, yet the start-up box has to appear checked and
             // disabled with it.
             return checked(panel, {"liveBackupCheckBox", "autoSaveCheckBox"});
         },
         "xxd"},
        {"start-up alone", [](BackupOptionsModel& options) { options.setAutoStartBackup(true); },
         [](AdvancedSettingsWidget& panel) {
             // Start-up on its own leaves both boxes enabled; the dependence runs from live backup
             // to start-up and not back.
             return checked(panel, {"liveBackupCheckBox", "autoSaveCheckBox"});
         },
         "-x"},
        {"absolute date",
         [](BackupOptionsModel& options) { options.selectAbsoluteDateFilter(true, "20240229"); },
         [](AdvancedSettingsWidget& panel) {
             // 29 February of a leap year has to come through the date field unchanged.
             return checked(panel, {"calendarRadio"}) + panel.calendarField()->getSelectedDate();
         },
         "x20240229"},
    };
    // Adds a size case and a day case for each slider position, always in that order. Both are
    // left unnamed, and modelToWidgets_data() works out their names from the index.
    for (int i = 0; i < 5; ++i) {
        // A local copy captured by value, because the function runs long after this loop has
        // ended.
        const QString size = kSizes[i];
        list.append(
            {"", [size](BackupOptionsModel& options) { options.selectSizeFilter(true, false, size, ""); },
             [](AdvancedSettingsWidget& panel) {
                 return slider(panel, "sizeFilterCheckbox", "sizeFilterSlider", "sizeFilterSelectedLabel");
             },
             QString("x%1 T(BCKP_ADVANCED_SETTINGS_PANEL_SIZE_FILTER_%2)").arg(i).arg(kSizeKeys[i])});
        const QString days = kDays[i];
        list.append({"",
                     [days](BackupOptionsModel& options) { options.selectRelativeDateFilter(true, days); },
                     [](AdvancedSettingsWidget& panel) {
                         return slider(panel, "lastDateRadio", "dateFilterSlider", "dateFilterSelectedLabel");
                     },
                     QString("x%1 T(BCKP_ADVANCED_SETTINGS_PANEL_DATE_FILTER_%2)").arg(i).arg(kDayKeys[i])});
    }
    return list;
}

} // namespace paneltest

void AdvancedSettingsWidgetTest::modelToWidgets_data()
{
    QTest::addColumn<int>("shown");
    const QList<paneltest::Shown> cases = paneltest::shownCases();
    for (int i = 0; i < cases.size(); ++i) {
        // The names rest on the layout of shownCases(): eight named cases, then size and day cases
        // in turn. Index 12 gives "size 2" and index 13 gives "days 2", as (13 - 8) / 2 is 2 in
        // whole numbers. Another named case shifts this, so the 8 and the even and odd test have
        // to change with it.
        const QString name = *cases.at(i).name ? QString(cases.at(i).name)
                                               : (i % 2 ? "days " : "size ") + QString::number((i - 8) / 2);
        QTest::newRow(name.toLatin1()) << i;
    }
}

void AdvancedSettingsWidgetTest::modelToWidgets()
{
    QFETCH(int, shown);
    // Copied and not bound to a reference, because the list that at() looks into is a temporary
    // gone at the end of this statement.
    const paneltest::Shown row = paneltest::shownCases().at(shown);
    // Opened on unprepared options, so what `look` finds must have arrived through the update
    // below.
    open(qx::model::LOCAL);
    // Copied in through the options' update signal, as after a reading.
    row.prepare(*m_options);
    m_options->updateOptions();
    QCOMPARE(row.look(*m_panel), row.expected);
}

void AdvancedSettingsWidgetTest::copyingBackWritesNothing()
{
    // 10485760 bytes is slider position 2 and 30 days is position 3, so the controls can show
    // these values exactly and copying them in moves the sliders. Those moves must not be taken
    // for edits by the user.
    open(qx::model::LOCAL, [](BackupOptionsModel& options) {
        options.selectSizeFilter(true, false, "10485760", "");
        options.selectRelativeDateFilter(true, "30");
        options.setLiveBackup(true);
    });
    // Both snapshots are taken with the panel open, so whatever the opening did is in each of them
    // and only the copying can make a difference.
    QDomDocument before;
    before.appendChild(m_options->serializeSyncRules(before));
    // Cleared after open(), whose own engine calls are not in question here.
    qx::fake::clearCalls();
    m_options->updateOptions();
    // A location change is the other way for the options to reach the controls, so it is tried as
    // well, with the same location.
    m_options->selectSyncRuleLocation(qx::model::LOCAL);
    QDomDocument after;
    after.appendChild(m_options->serializeSyncRules(after));
    QCOMPARE(after.toString(), before.toString());
    QCOMPARE(paneltest::estimatesStarted(), 0);
    // Other engine calls are allowed; only the two that write a profile or its options are ruled
    // out.
    for (const qx::fake::Call& call : qx::fake::calls())
        QVERIFY2(call.name != "qxBackup_UpdateCurrentProfile" && call.name != "qxBackup_SaveOptions",
                 call.name.c_str());
}

void AdvancedSettingsWidgetTest::eitherSliderMovesBoth_data()
{
    QTest::addColumn<QString>("slider");
    QTest::addColumn<int>("location");
    QTest::newRow("local slider") << "sizeFilterSlider" << int(qx::model::LOCAL);
    QTest::newRow("online slider") << "sizeFilterSliderOnline" << int(qx::model::ONLINE);
}

// Moves one size slider and expects both boxes to be checked and both labels to change, whichever
// slider it was.
void AdvancedSettingsWidgetTest::eitherSliderMovesBoth()
{
    QFETCH(QString, slider);
    QFETCH(int, location);
    open(qx::model::SyncRuleLocation(location));
    // The signals are recorded because the end state is not enough: with a LOCAL rule the online
    // box is unchecked again by the time it can be looked at.
    QSignalSpy local(named<QCheckBox>("sizeFilterCheckbox"), &QAbstractButton::toggled);
    QSignalSpy online(named<QCheckBox>("sizeFilterCheckboxOnline"), &QAbstractButton::toggled);
    // Position 4 is the last entry of kSizes, the one labelled 1GB.
    named<QSlider>(slider.toLatin1())->setValue(4);
    // Both boxes were checked; the refresh that follows unchecks the box of
    // the other location's filter when it is a LOCAL rule.
    QVERIFY(!local.isEmpty() && local.first().first().toBool());
    // The first signal has to carry true, which proves the box was checked before any later
    // refresh unchecked it.
    QVERIFY(!online.isEmpty() && online.first().first().toBool());
    QVERIFY(named<QCheckBox>("sizeFilterCheckbox")->isChecked());
    QCOMPARE(named<QCheckBox>("sizeFilterCheckboxOnline")->isChecked(), location == qx::model::ONLINE);
    const QString label = "T(BCKP_ADVANCED_SETTINGS_PANEL_SIZE_FILTER_1GB)";
    QCOMPARE(named<QLabel>("sizeFilterSelectedLabel")->text(), label);
    QCOMPARE(named<QLabel>("sizeFilterSelectedLabelOnline")->text(), label);
}

// The first click checks and locks the start-up box. The second unlocks it but leaves it checked,
// and the options agree: live backup off, start-up still on.
void AdvancedSettingsWidgetTest::liveBackupChecksAndDisablesStartUp()
{
    open(qx::model::LOCAL);
    QAbstractButton* live = named<QAbstractButton>("liveBackupCheckBox");
    QAbstractButton* start = named<QAbstractButton>("autoSaveCheckBox");
    live->click();
    QVERIFY(start->isChecked());
    QVERIFY(!start->isEnabled());
    live->click();
    QVERIFY(start->isChecked());
    QVERIFY(start->isEnabled());
    QVERIFY(!m_options->isLiveBackup());
    QVERIFY(m_options->isAutoStartBackup());
}

// Starts with all seven types unselected. Choosing all files checks and disables them, and going
// back to single types only enables them, so the earlier empty selection does not return.
void AdvancedSettingsWidgetTest::allFilesKeepsTheSevenChecked()
{
    open(qx::model::LOCAL, paneltest::someFiles);
    const char* const seven[] = {"documentCheckBox", "presentationCheckBox", "spreadsheetsCheckBox",
                                 "photosCheckBox",   "musicCheckBox",        "videoCheckBox",
                                 "otherCheckBox"};
    named<QAbstractButton>("allFileRadioButton")->click();
    for (const char* name : seven) {
        QVERIFY2(named<QCheckBox>(name)->isChecked(), name);
        QVERIFY2(!named<QCheckBox>(name)->isEnabled(), name);
    }
    named<QAbstractButton>("selectFileRadioButton")->click();
    for (const char* name : seven) {
        QVERIFY2(named<QCheckBox>(name)->isChecked(), name);
        QVERIFY2(named<QCheckBox>(name)->isEnabled(), name);
    }
}

void AdvancedSettingsWidgetTest::unshownValuesSurviveAnUnrelatedEdit()
{
    // 2,000,000 bytes is not in kSizes and 3 days is not in kDays, so the sliders show another
    // position than the stored value.
    open(qx::model::LOCAL, [](BackupOptionsModel& options) {
        paneltest::someFiles(options);
        options.selectSizeFilter(true, false, "2000000", "");
        options.selectRelativeDateFilter(true, "3");
        options.setNbRevisionsToKeep(20);
    });
    // Two edits of unrelated options. A panel that wrote all its controls on every edit would turn
    // 2000000 into 512000, the size at position 0.
    named<QAbstractButton>("documentCheckBox")->click();
    named<QAbstractButton>("autoSaveCheckBox")->click();
    QMap<QString, QString> facts = paneltest::factsOf(*m_options);
    QCOMPARE(facts.value("doc"), QString("on"));
    QCOMPARE(facts.value("size"), QString("on:2000000"));
    QCOMPARE(facts.value("relative"), QString("on:3"));
    QCOMPARE(facts.value("revisions"), QString("20"));
    // Touching a control writes what it shows.
    named<QSlider>("sizeFilterSlider")->setValue(1);
    // Now the controls are touched, and each writes its own value only: the size becomes 1048576
    // and the revisions 9, while the 3 days stay.
    named<QSpinBox>("revisionNumber")->setValue(9);
    facts = paneltest::factsOf(*m_options);
    QCOMPARE(facts.value("size"), QString("on:1048576"));
    QCOMPARE(facts.value("revisions"), QString("9"));
    QCOMPARE(facts.value("relative"), QString("on:3"));
}

void AdvancedSettingsWidgetTest::noCurrentRuleWritesNothing()
{
    // Set up by hand because open() adds rules, and this test needs options without any.
    m_profile.reset(new BackupProfileModel);
    m_options = m_profile->getOptionModel();
    m_options->removeAllSyncRules();
    m_panel.reset(new AdvancedSettingsWidget(m_profile, nullptr, true));
    QVERIFY(!m_panel->isOnlineMode());
    // Without a rule the panel behaves as the local variant, with its two tabs.
    QCOMPARE(named<QTabWidget>("tabWidget")->count(), 2);
    // Making the panel may call the engine, so the calls are cleared and the count at the end
    // covers the edits alone.
    qx::fake::clearCalls();
    const QMap<QString, QString> before = paneltest::factsOf(*m_options);
    named<QAbstractButton>("liveBackupCheckBox")->click();
    named<QAbstractButton>("autoSaveCheckBox")->click();
    named<QSlider>("sizeFilterSlider")->setValue(2);
    named<QSpinBox>("revisionNumber")->setValue(9);
    const QMap<QString, QString> after = paneltest::factsOf(*m_options);
    // The name is joined to both values, so a failure message tells which fact changed.
    for (const QString& fact : before.keys())
        QCOMPARE(fact + "=" + after.value(fact), fact + "=" + before.value(fact));
    // The edits must not create a rule to write into either.
    QVERIFY(m_options->getCurrentSyncRule().isNull());
    QCOMPARE(paneltest::estimatesStarted(), 0);
}

// --- Estimates.

void AdvancedSettingsWidgetTest::localEstimate_data()
{
    // The bar counts in whole MiB with the free space as its maximum. The estimate is cut down to
    // whole MiB before it is compared, and only an estimate above the free space is an error.
    QTest::addColumn<quint64>("freeMiB");
    QTest::addColumn<quint64>("estimateBytes");
    QTest::addColumn<int>("barValue");
    QTest::addColumn<int>("barMaximum");
    QTest::addColumn<QString>("color");
    QTest::addColumn<bool>("error");
    QTest::addColumn<bool>("allowed");
    const quint64 mib = 1 << 20;
    QTest::newRow("below") << quint64(100) << 40 * mib << 40 << 100 << "normal" << false << true;
    // One byte short of 101 MiB still counts as 100 and so fits into 100 MiB free. The arithmetic
    // binds more tightly than <<, so the row needs no brackets.
    QTest::newRow("equal") << quint64(100) << 100 * mib + mib - 1 << 100 << 100 << "normal" << false << true;
    // The bar stops at its maximum of 100; the excess is told by the colour and the error text.
    QTest::newRow("1 MiB above") << quint64(100) << 101 * mib << 100 << 100 << "red" << true << false;
    // With nothing free the maximum is 1 and not 0, because a QProgressBar whose minimum and
    // maximum are both 0 shows a busy indicator instead of a value.
    QTest::newRow("free 0, nothing") << quint64(0) << mib - 1 << 0 << 1 << "normal" << false << true;
    QTest::newRow("free 0, 1 MiB") << quint64(0) << mib << 1 << 1 << "red" << true << false;
}

void AdvancedSettingsWidgetTest::localEstimate()
{
    QFETCH(quint64, freeMiB);
    QFETCH(quint64, estimateBytes);
    QFETCH(int, barValue);
    QFETCH(int, barMaximum);
    QFETCH(QString, color);
    QFETCH(bool, error);
    QFETCH(bool, allowed);
    // A target is set because permission needs one as well as enough space; without it the rows
    // that fit would be refused too.
    open(qx::model::LOCAL,
         [](BackupOptionsModel& options) { options.setTargets(paneltest::targetList({"/home"})); });
    // Created after open(), so it records only what the estimate below causes.
    QSignalSpy permission(m_panel.get(), &AdvancedSettingsWidget::signal_nextStepAllowed);
    // Changed with the panel already open, so the rows pass only if the free space is asked for
    // again when an estimate arrives.
    paneltest::freeSpace(freeMiB);
    // Hands the result to the options directly, in the place of an estimator reporting its size.
    m_options->updateSizeEstimated(estimateBytes);
    QProgressBar* bar = named<QProgressBar>("requierementSpaceProgressBar");
    QCOMPARE(bar->value(), barValue);
    QCOMPARE(bar->maximum(), barMaximum);
    QCOMPARE(bar->property("color").toString(), color);
    QVERIFY(bar->isVisible());
    QCOMPARE(named<QLabel>("SizeErrorLabel")->isVisible(), error);
    // The text is there whether or not the label is visible; only its visibility tells of an
    // error.
    QCOMPARE(named<QLabel>("SizeErrorLabel")->text(), QString("T(BCKP_CAPACITY_LIMIT_ERROR)"));
    // The shift divides by 1048576 and drops the rest, so 100 MiB plus 1048575 bytes reads "100".
    QCOMPARE(named<QLabel>("requiredSize")->text(), QString::number(estimateBytes >> 20));
    QCOMPARE(permission.count(), 1);
    QCOMPARE(permission.at(0).at(0).toBool(), allowed);
}

void AdvancedSettingsWidgetTest::onlineEstimate_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<quint64>("estimate");
    QTest::addColumn<QString>("color");
    QTest::addColumn<bool>("warned");
    QTest::newRow("below") << "5000" << quint64(4999) << "normal" << false;
    // Reaching the total already counts as exceeding it online, while a local estimate equal to
    // the free space still fits.
    QTest::newRow("equal") << "5000" << quint64(5000) << "red" << true;
    QTest::newRow("above") << "5000" << quint64(7000) << "red" << true;
    // With a total of 0 there is no limit to compare with, so even 7000 bytes bring no warning.
    QTest::newRow("total 0") << "0" << quint64(7000) << "normal" << false;
}

void AdvancedSettingsWidgetTest::onlineEstimate()
{
    QFETCH(QString, total);
    QFETCH(quint64, estimate);
    QFETCH(QString, color);
    QFETCH(bool, warned);
    open(qx::model::ONLINE);
    m_profile->setTotalOnlineSpace(total);
    QSignalSpy permission(m_panel.get(), &AdvancedSettingsWidget::signal_nextStepAllowed);
    qx::fake::clearCalls();
    // Has to be armed before the update, because the warning is modal and the update would not
    // return until someone answered it.
    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted, 2000);
    m_options->updateSizeEstimated(estimate);
    // Also checks the quiet rows, where no dialog may have appeared.
    QCOMPARE(answer.answered(), warned);
    if (warned) {
        QVERIFY(answer.text().contains("T(QT_BACKUP_BCKP_ONLINE_POPUP_QUOTA_EXCEEDED)"));
        // The warning stops the running estimator, and does so exactly once.
        QCOMPARE(qx::fake::calls("qxBackup_StopSizeEstimator").size(), std::size_t(1));
    }
    QCOMPARE(named<QLabel>("requiredSize")->property("color").toString(), color);
    QCOMPARE(named<QLabel>("requierementSpaceLabel")->property("color").toString(), color);
    // Online the size is written with a unit, unlike the plain MiB count of the local panel.
    QCOMPARE(named<QLabel>("requiredSize")->text(),
             qx::core::FileUtils::getConvertedSizeWithUnit(QString::number(estimate), true));
    // An online estimate has no say in the next step, even when it is over the quota.
    QCOMPARE(permission.count(), 0);
}

// The warning is tied to the estimate and not to each update: 200 against a total of 100 warns,
// 300 in the same estimate does not, and the same 300 warns again once an edit has started a new
// one.
void AdvancedSettingsWidgetTest::quotaWarningOncePerEstimate()
{
    open(qx::model::ONLINE);
    m_profile->setTotalOnlineSpace("100");
    {
        // The block ends this answer's life before the next one is armed, so the two cannot answer
        // each other's dialog.
        qx::test::ModalAnswer first = qx::test::autoAnswerNextModal(QDialog::Accepted, 2000);
        m_options->updateSizeEstimated(200);
        QVERIFY(first.answered());
    }
    {
        // A later update of the same estimate keeps the texts red, no dialog.
        qx::test::ModalAnswer second = qx::test::autoAnswerNextModal(QDialog::Accepted, 300);
        m_options->updateSizeEstimated(300);
        QVERIFY(!second.answered());
        QCOMPARE(named<QLabel>("requiredSize")->property("color").toString(), QString("red"));
    }
    // A new estimate (an edit) may warn again.
    named<QSlider>("sizeFilterSliderOnline")->setValue(1);
    // Armed only after the slider moved, so it answers the dialog of the next update and nothing
    // that came with the edit.
    qx::test::ModalAnswer third = qx::test::autoAnswerNextModal(QDialog::Accepted, 2000);
    m_options->updateSizeEstimated(300);
    QVERIFY(third.answered());
}

void AdvancedSettingsWidgetTest::permission_data()
{
    QTest::addColumn<bool>("targets");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<bool>("optional");
    for (int i = 0; i < 8; ++i) {
        // The bits of i run through all eight combinations: i = 5 is targets and optional set with
        // an estimate that does not fit.
        const bool targets = i & 1, fits = i & 2, optional = i & 4;
        QTest::newRow(
            QString("targets %1, fits %2, optional %3").arg(targets).arg(fits).arg(optional).toLatin1())
            << targets << fits << optional;
    }
}

void AdvancedSettingsWidgetTest::permission()
{
    QFETCH(bool, targets);
    QFETCH(bool, fits);
    QFETCH(bool, optional);
    // Set before open(), so that the panel is made under this edition.
    m_edition->localOptional = optional;
    open(qx::model::LOCAL, [targets](BackupOptionsModel& options) {
        if (targets)
            options.setTargets(paneltest::targetList({"/srv"}));
    });
    QSignalSpy permission(m_panel.get(), &AdvancedSettingsWidget::signal_nextStepAllowed);
    paneltest::freeSpace(10);
    // 11 MiB against 10 MiB free is the smallest whole step that does not fit.
    m_options->updateSizeEstimated(fits ? 0 : quint64(11) << 20);
    QCOMPARE(permission.count(), 1);
    // Normally both a target and enough space are needed; a local backup that is optional allows
    // the next step whatever the other two say.
    QCOMPARE(permission.at(0).at(0).toBool(), (targets && fits) || optional);
    // The same result again is not sent again.
    m_options->updateSizeEstimated(fits ? 0 : quint64(12) << 20);
    // Where it does not fit, the second estimate was 12 MiB and not 11, so it is the answer that
    // is compared with the last one and not the size.
    QCOMPARE(permission.count(), 1);
}

// A panel remembers the last answer it sent in order not to repeat it. That memory has to belong
// to the panel, or the first answer of a new one could go missing.
void AdvancedSettingsWidgetTest::twoPanelsEachSendTheirFirst()
{
    paneltest::freeSpace(10);
    // The third panel gives the same answer as the second, which is the case where a memory shared
    // between panels would swallow the signal.
    for (const bool fits : {false, true, true}) {
        open(qx::model::LOCAL,
             [](BackupOptionsModel& options) { options.setTargets(paneltest::targetList({"/a"})); });
        QSignalSpy permission(m_panel.get(), &AdvancedSettingsWidget::signal_nextStepAllowed);
        m_options->updateSizeEstimated(fits ? 0 : quint64(20) << 20);
        QCOMPARE(permission.count(), 1);
        QCOMPARE(permission.at(0).at(0).toBool(), fits);
        // open() replaces the panel before the tester, so both are dropped here in the order
        // cleanup() uses.
        m_tester.reset();
        m_panel.reset();
    }
}

// --- Variants and texts.

void AdvancedSettingsWidgetTest::variants_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<bool>("onlineEdition");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    // Filled in with the place and the kind of tab, so ("DRIVE", "FILES") gives the key of the
    // local files tab. The leading T is the mark of the fake translation.
    const QString tab = "T(QT_BACKUP_BCKP_ONLINE_%1_BACKUP_%2_LABEL)";
    QTest::newRow("local") << int(qx::model::LOCAL) << false
                           << QStringList{tab.arg("DRIVE", "FILES"), tab.arg("DRIVE", "SETTINGS")}
                           << QStringList{"sizeEstimatorFrame", "requierementSpaceProgressBar",
                                          "sizeSpaceLabel2"}
                           << QStringList{"onlineOptionFrame", "onlineMainOptionFrame", "SizeErrorLabel"};
    // An online rule has the files tab alone, and outside the online edition the estimate is not
    // shown at all.
    QTest::newRow("online") << int(qx::model::ONLINE) << false << QStringList{tab.arg("ONLINE", "FILES")}
                            << QStringList{"onlineOptionFrame", "onlineMainOptionFrame"}
                            << QStringList{"sizeEstimatorFrame"};
    // The online edition shows the estimate as a line of text, without the bar and the error label
    // of the local variant.
    QTest::newRow("online, online edition")
        << int(qx::model::ONLINE) << true << QStringList{tab.arg("ONLINE", "FILES")}
        << QStringList{"onlineOptionFrame", "sizeEstimatorFrame", "requiredSize"}
        << QStringList{"requierementSpaceProgressBar", "sizeSpaceLabel2", "SizeErrorLabel"};
}

void AdvancedSettingsWidgetTest::variants()
{
    QFETCH(int, location);
    QFETCH(bool, onlineEdition);
    QFETCH(QStringList, tabs);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    // Set before the panel is made, because the edition decides which parts are shown.
    m_edition->online = onlineEdition;
    const auto where = qx::model::SyncRuleLocation(location);
    // The texts in the language of `mark` ("T" or "L").
    const auto check = [&](const QString& mark) {
        const auto text = [&](const QString& key) { return mark + "(" + key + ")"; };
        QTabWidget* tabWidget = named<QTabWidget>("tabWidget");
        QStringList texts;
        for (int i = 0; i < tabWidget->count(); ++i)
            texts << tabWidget->tabText(i);
        // The rows are written with the mark "T"; cutting the first character and putting `mark`
        // in front makes them serve for either language.
        QStringList expected;
        for (const QString& tab : tabs)
            expected << mark + tab.mid(1);
        QCOMPARE(texts, expected);
        for (const QString& name : shown)
            QVERIFY2(named<QWidget>(name.toLatin1())->isVisible(), qPrintable(name));
        for (const QString& name : hidden)
            QVERIFY2(!named<QWidget>(name.toLatin1())->isVisible(), qPrintable(name));
        // The tree's header and the title of the file types have their own wording for each
        // location.
        const bool local = where == qx::model::LOCAL;
        QCOMPARE(m_panel->treeModel()->headerData(0, Qt::Horizontal).toString(),
                 text(local ? "BCKP_ADVANCED_SETTINGS_PANEL_FILE_LOCATION"
                            : "QT_BCKP_ADVANCED_SETTINGS_PANEL_FILE_LOCATION_ONLINE"));
        QCOMPARE(named<QLabel>("selectTypeLabel")->text(),
                 text(local ? "BCKP_ADVANCED_SETTINGS_PANEL_FILE_TYPES"
                            : "QT_BCKP_ADVANCED_SETTINGS_PANEL_FILE_TYPES_ONLINE"));
        // The online slider's label has a text in the local variant as well, where its frame is
        // hidden.
        QCOMPARE(named<QLabel>("sizeFilterSelectedLabelOnline")->text(),
                 text("BCKP_ADVANCED_SETTINGS_PANEL_SIZE_FILTER_500KB"));
    };
    open(where);
    QCOMPARE(m_panel->isOnlineMode(), where == qx::model::ONLINE);
    check("T");
    // A failed check inside the lambda returns from the lambda only, so the test has to stop
    // itself here.
    if (QTest::currentTestFailed())
        return;
    // Before any estimate has arrived the line shows zero in the online unit and is not left
    // empty.
    if (onlineEdition)
        QCOMPARE(named<QLabel>("requiredSize")->text(), QString("0 T(QT_BACKUP_BCKP_G_B)"));
    // A language change writes the texts of the variant shown.
    qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
        // Marks the key with L instead of T, so a text that was not written again is still
        // recognisable by its old mark.
        return qx::fake::Answer(L"L(" + call.args.at(0) + L")");
    });
    // The new answer changes nothing by itself; the texts are written again by this call.
    m_panel->slot_localize();
    check("L");
}

void AdvancedSettingsWidgetTest::onlineEstimateLineIsWhole_data()
{
    QTest::addColumn<bool>("vault");
    QTest::newRow("online edition") << false;
    QTest::newRow("vault edition") << true;
}

void AdvancedSettingsWidgetTest::onlineEstimateLineIsWhole()
{
    QFETCH(bool, vault);
    m_edition->online = !vault;
    m_edition->vault = vault;
    // A font larger than the default, as an edition's style may give.
    struct SheetReset {
        // The style sheet applies to the whole application, and a failed check leaves the test
        // early, so a destructor removes it on every way out.
        ~SheetReset() { qApp->setStyleSheet(QString()); }
    } sheetReset;
    // Set before open(), so the panel is laid out with the larger font from the start.
    qApp->setStyleSheet("QLabel { font-size: 16pt; }");
    open(qx::model::ONLINE);
    QFrame* frame = named<QFrame>("sizeEstimatorFrame");
    QVERIFY(frame->isVisible());
    for (const char* name : {"requierementSpaceLabel", "requiredSize"}) {
        QLabel* label = named<QLabel>(name);
        // A label lower than its size hint would have its text cut off.
        QVERIFY2(label->height() >= label->sizeHint().height(), name);
        // The label may sit in a nested widget, so its position is mapped into the frame's
        // coordinates before testing that it lies wholly inside.
        QVERIFY2(frame->rect().contains(QRect(label->mapTo(frame, QPoint(0, 0)), label->size())), name);
    }
}

void AdvancedSettingsWidgetTest::texts()
{
    open(qx::model::LOCAL, [](BackupOptionsModel& options) {
        // These values put the size slider at position 2 and the day slider at position 3, the
        // labels expected again after the language change.
        options.selectSizeFilter(true, false, "10485760", "");
        options.selectRelativeDateFilter(true, "30");
    });
    QCOMPARE(named<QAbstractButton>("allFileRadioButton")->text(),
             QString("T(BCKP_ADVANCED_SETTINGS_PANEL_ALL_FILES)"));
    QCOMPARE(named<QLabel>("requierementSpaceLabel")->text(), QString("T(BCKP_G_DATA_SELECTED)"));
    QCOMPARE(named<QLabel>("backupManagerLabel")->text(), QString("T(QT_BCKP_OPTIONS_BACKUPMANAGER_TITLE)"));
    QCOMPARE(named<QWidget>("revisionNumber")->toolTip(),
             QString("<html>T(QT_BACKUP_BCKP_LH_VERSIONING)</html>"));
    QCOMPARE(named<QWidget>("noMailerIconButton")->toolTip(),
             QString("<html>T(QT_MAIL_NOMAILER_TOOLTIP)</html>"));
    // Every label and choice shown has a text (the file-type pictures are
    // frames, the icon buttons of the mail tab are not shown).
    for (QWidget* widget : m_panel->findChildren<QWidget*>()) {
        // Hidden widgets and icon buttons may be without text. Check boxes and radio buttons are
        // neither QPushButton nor QToolButton, so they are still checked below.
        if (!widget->isVisible() || widget->inherits("QPushButton") || widget->inherits("QToolButton"))
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget))
            QVERIFY2(!label->text().isEmpty(), qPrintable(label->objectName()));
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            QVERIFY2(!button->text().isEmpty(), qPrintable(button->objectName()));
    }
    // Another language: the slider labels keep their positions.
    qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
        // From here on translations carry the mark L, so each text checked below must have been
        // written anew.
        return qx::fake::Answer(L"L(" + call.args.at(0) + L")");
    });
    m_panel->slot_localize();
    QCOMPARE(named<QLabel>("sizeFilterSelectedLabel")->text(),
             QString("L(BCKP_ADVANCED_SETTINGS_PANEL_SIZE_FILTER_10MB)"));
    QCOMPARE(named<QLabel>("dateFilterSelectedLabel")->text(),
             QString("L(BCKP_ADVANCED_SETTINGS_PANEL_DATE_FILTER_ONE_MONTH)"));
    // Tabs, tooltips and slider labels are set in different ways, so one of each is checked.
    QCOMPARE(named<QTabWidget>("tabWidget")->tabText(1),
             QString("L(QT_BACKUP_BCKP_ONLINE_DRIVE_BACKUP_SETTINGS_LABEL)"));
    QCOMPARE(named<QWidget>("autoSaveCheckBox")->toolTip(),
             QString("<html>L(QT_BACKUP_BCKP_LH_START_BACKUP_AUTO)</html>"));
}

// Stand-ins for the online account views' panel and bar.
void AdvancedSettingsWidgetTest::accountPanelAndSpaceBar()
{
    QList<int> locations;
    QList<QPair<qint64, qint64>> spaces;
    std::function<void()> logOut;
    // Both makers have to be installed before open(), since the panel asks for these widgets while
    // it is being made.
    qx::controller::FlowDialogs::setAccountPanelMaker([&](QSharedPointer<BackupProfileModel>, int location,
                                                          QWidget* parent, std::function<void()> loggedOut) {
        locations << location;
        // Kept so that the test can play the account view reporting a logout.
        logOut = loggedOut;
        qx::controller::FlowDialogs::AccountPanel panel;
        panel.widget = new QWidget(parent);
        panel.widget->setObjectName("accountStandIn");
        panel.setWidgetLocation = [&](int where) { locations << where; };
        return panel;
    });
    qx::controller::FlowDialogs::setSpaceBarMaker([&](QWidget* parent) {
        qx::controller::FlowDialogs::SpaceBar bar;
        bar.widget = new QWidget(parent);
        bar.widget->setObjectName("spaceStandIn");
        bar.updateSpaceBar = [&](qint64 used, qint64 total) { spaces << qMakePair(used, total); };
        return bar;
    });
    open(qx::model::ONLINE, [](BackupOptionsModel&) {});
    QVERIFY(m_panel->accountPanel());
    QVERIFY(named<QLayout>("onlineAccountInfoLayout")->indexOf(m_panel->accountPanel()) >= 0);
    QVERIFY(named<QLayout>("onlineSpaceInfoLayout")->indexOf(m_panel->spaceBar()) >= 0);
    // The first entry came from the call of the maker itself; later ones come through
    // setWidgetLocation.
    QCOMPARE(locations.value(0), 2);
    m_panel->setLogOutWidgetLocation(qx::view::WIDGET_LOCATION_SETTINGS);
    // The panel passes the new location on to the account widget, which adds one entry.
    QCOMPARE(locations.size(), 2);
    m_profile->setUsedOnlineSpace("1500");
    m_profile->setTotalOnlineSpace("not a number");
    // A total that is not a number reaches the bar as 0, and the used space set before is kept.
    QCOMPARE(spaces.last(), qMakePair(qint64(1500), qint64(0)));
    m_profile->setTotalOnlineSpace("4096");
    QCOMPARE(spaces.last(), qMakePair(qint64(1500), qint64(4096)));
    QSignalSpy loggedOut(m_panel.get(), &AdvancedSettingsWidget::signal_onlineLogout);
    // Calls the callback the panel gave to the maker; the panel has to turn it into its own signal
    // exactly once.
    logOut();
    QCOMPARE(loggedOut.count(), 1);
}

// A fresh model is registered before each edit, so a mark left by an earlier edit cannot be taken
// for the effect of the next. Changing the start-up option alone asks for no sync, while the day
// filter and live backup do.
void AdvancedSettingsWidgetTest::needSyncFollowsEdits()
{
    open(qx::model::LOCAL);
    qx::model::NeedSyncModel fromStartUp;
    m_panel->registreNeedSyncModel(fromStartUp);
    named<QAbstractButton>("autoSaveCheckBox")->click();
    QVERIFY(!fromStartUp.isSyncNeeded());
    qx::model::NeedSyncModel fromSlider;
    m_panel->registreNeedSyncModel(fromSlider);
    named<QSlider>("dateFilterSlider")->setValue(3);
    QVERIFY(fromSlider.isSyncNeeded());
    qx::model::NeedSyncModel fromBox;
    m_panel->registreNeedSyncModel(fromBox);
    named<QAbstractButton>("liveBackupCheckBox")->click();
    QVERIFY(fromBox.isSyncNeeded());
}

// A click on a folder's box: one inclusion, and the tree's loaded rows
// asked again once, one request per level; another edit still refreshes
// the tree from its root.
void AdvancedSettingsWidgetTest::aFolderClickRefreshesTheTreeOnce()
{
    open(qx::model::LOCAL);
    // The engine replies to an inclusion with the full list of targets, which is what the options
    // are expected to hold afterwards.
    qx::fake::setAnswer("qxBackup_IncludeTargetUri", qx::fake::Answer(L"<targets><target>/home</target></targets>"));
    const auto tree = m_panel->treeModel();
    // Feeds the controller the events of one folder listing, as if the engine had read `parent`
    // and found `items`.
    const auto read = [](const QString& parent, const QString& items) {
        qx::test::replay(*qx::core::BackupActionController::getInstance(),
                         {"<events>" + qx::test::readEvents(parent, items) + "</events>"});
    };
    read("LHOSTPFS:", qx::test::localFolderItem("/home") + qx::test::localFolderItem("/srv", false));
    QCOMPARE(tree->rowCount(), 2);
    // Expanded before its content arrives, so the second listing fills the row that is open.
    m_panel->treeView()->expand(tree->index(0, 0));
    read("LHOSTPFS:/home/", qx::test::localFolderItem("/home/u") + qx::test::localFolderItem("/home/v"));
    QCOMPARE(tree->rowCount(tree->index(0, 0)), 2);
    // Counts since the last clearCalls(), so clear before the action to be measured.
    const auto inclusionRequests = [] { return int(qx::fake::calls("qxBackup_GetUriInclusionState").size()); };

    // Loading the two levels asked for inclusion states too, and those requests must not be
    // counted.
    qx::fake::clearCalls();
    // Setting the check state role is what the view does when the user clicks the box.
    QVERIFY(tree->setData(tree->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(int(qx::fake::calls("qxBackup_IncludeTargetUri").size()), 1);
    QCOMPARE(int(qx::fake::calls("qxBackup_ExcludeTargetUri").size()), 0);
    // Two levels of folders: the top, and /home/u and /home/v (with the
    // placeholders below them).
    QCOMPARE(inclusionRequests(), 2);
    // The inclusion is an edit like any other and asks for one new estimate, not one per level.
    QCOMPARE(paneltest::estimatesStarted(), 1);
    QCOMPARE(m_options->getTargets().at(0).toElement().text(), QString("/home"));

    qx::fake::clearCalls();
    // An edit that has nothing to do with folders asks again for the same two levels, starting
    // from the root.
    named<QAbstractButton>("autoSaveCheckBox")->click();
    QCOMPARE(inclusionRequests(), 2);
}

// --- The mail tab.

void AdvancedSettingsWidgetTest::mailTabAbsentWithoutMailBackup()
{
    // Opened without switching on the edition's mail flag, in contrast to the tests below.
    open(qx::model::LOCAL);
    QTabWidget* tabs = named<QTabWidget>("tabWidget");
    QCOMPARE(tabs->indexOf(named<QWidget>("mailerTab")), -1);
    QCOMPARE(tabs->count(), 2);
}

void AdvancedSettingsWidgetTest::mailFirstInitialisation()
{
    m_edition->mail = true;
    // The factory hands out this model and the test shares it with the panel, so earlier contents
    // are cleared or overwritten before use.
    const QSharedPointer<qx::model::SyncMailOptionsModel> mail =
        qx::model::ModelLazyFactory::getSyncMailOptionsModel();
    mail->clearAvailableSource();
    // Selects a program that is not among those found, so the initialisation has something to
    // correct.
    mail->setSelectedSource("outlook");
    open(qx::model::LOCAL);
    QTabWidget* tabs = named<QTabWidget>("tabWidget");
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(2), QString("T(QT_MAIL_MAILER_SETTINGS)"));
    // Nothing found: none chosen, the choice stays armed.
    emit mail->signal_modelInitialized();
    // The stored choice is dropped because no program was found, and the buttons then show "none".
    QCOMPARE(mail->getSelectedSource(), QString());
    QVERIFY(named<QAbstractButton>("noMailerButton")->isChecked());
    QVERIFY(named<QAbstractButton>("noMailerIconButton")->isChecked());
    // The mail tab is not the current one, so isVisible() would be false for all its widgets;
    // isHidden() tells whether this widget itself was hidden.
    QVERIFY(named<QWidget>("separatorwidget")->isHidden());
    QVERIFY(!named<QWidget>("windowMailwidget")->isEnabled());
    // A later one finding one program chooses it, once.
    mail->addAvailableSource("windows_mail");
    emit mail->signal_modelInitialized();
    // The earlier round found nothing and so did not use up the automatic choice, which is made
    // now.
    QCOMPARE(mail->getSelectedSource(), QString("windows_mail"));
    QVERIFY(named<QAbstractButton>("windowButton")->isChecked());
    QVERIFY(named<QAbstractButton>("windowIconButton")->isChecked());
    QVERIFY(named<QWidget>("windowMailwidget")->isEnabled());
    QVERIFY(!named<QWidget>("separatorwidget")->isHidden());
    // Two programs are available and none is selected, but the automatic choice has been made
    // already, so the third signal leaves the user's "none" alone.
    mail->addAvailableSource("outlook");
    mail->setSelectedSource(QString());
    emit mail->signal_modelInitialized();
    QCOMPARE(mail->getSelectedSource(), QString());
}

void AdvancedSettingsWidgetTest::mailTwoProgramsFound()
{
    m_edition->mail = true;
    const QSharedPointer<qx::model::SyncMailOptionsModel> mail =
        qx::model::ModelLazyFactory::getSyncMailOptionsModel();
    mail->clearAvailableSource();
    // The other program is added first on purpose: "outlook" is chosen by preference and not for
    // being found first.
    mail->addAvailableSource("windows_mail");
    mail->addAvailableSource("outlook");
    open(qx::model::LOCAL);
    emit mail->signal_modelInitialized();
    QCOMPARE(mail->getSelectedSource(), QString("outlook"));
    QVERIFY(named<QAbstractButton>("outlookButton")->isChecked());
    QVERIFY(!named<QAbstractButton>("windowIconButton")->isChecked());
    // A program that was not found keeps its row disabled, even while others can be chosen.
    QVERIFY(!named<QWidget>("expressOutlookwidget")->isEnabled());
}

void AdvancedSettingsWidgetTest::mailUnsupportedKindHidden()
{
    m_edition->mail = true;
    const QSharedPointer<qx::model::SyncMailOptionsModel> mail =
        qx::model::ModelLazyFactory::getSyncMailOptionsModel();
    mail->setSelectedSource("outlook");
    // The kinds are flags that can be combined; mail and notes are supported here and the other
    // four are not.
    mail->setSupportedItems(qx::model::SyncMailOptionsModel::KIND_MAIL |
                            qx::model::SyncMailOptionsModel::KIND_NOTE);
    mail->syncMail(true);
    open(qx::model::LOCAL);
    // The mail tab comes after the two file tabs, so its index is 2.
    named<QTabWidget>("tabWidget")->setCurrentIndex(2);
    // The date field's calendar is a "calendarWidget" too: look in the tab.
    QWidget* tab = named<QWidget>("mailerTab");
    // Searched from the tab and not with named(), which could return the calendar of the date
    // field for one of the names used here.
    QVERIFY(!tab->findChild<QWidget*>("mailWidget")->isHidden());
    QVERIFY(!tab->findChild<QWidget*>("noteWidget")->isHidden());
    for (const char* row : {"calendarWidget", "contactWidget", "taskWidget", "postWidget"})
        QVERIFY2(tab->findChild<QWidget*>(row)->isHidden(), row);
    // Being supported only shows a row; the box is checked only for a kind that is also selected
    // for syncing.
    QVERIFY(named<QCheckBox>("mail_checkBox")->isChecked());
    QVERIFY(!named<QCheckBox>("note_checkBox")->isChecked());
}

void AdvancedSettingsWidgetTest::mailControlsToModel()
{
    m_edition->mail = true;
    const QSharedPointer<qx::model::SyncMailOptionsModel> mail =
        qx::model::ModelLazyFactory::getSyncMailOptionsModel();
    // Tasks are supported so that the box clicked further down is available.
    mail->setSupportedItems(qx::model::SyncMailOptionsModel::KIND_MAIL |
                            qx::model::SyncMailOptionsModel::KIND_TASK);
    mail->setSelectedSource(QString());
    open(qx::model::LOCAL);
    // Each program has an icon button and a radio button; a click on the icon has to select the
    // source and check the radio button with it.
    named<QAbstractButton>("expresIconButton")->click();
    QCOMPARE(mail->getSelectedSource(), QString("outlook_express"));
    QVERIFY(named<QAbstractButton>("expressButton")->isChecked());
    named<QCheckBox>("task_checkBox")->click();
    QVERIFY(mail->isTaskToSync());
    // Going back to no program empties the source and hides the separator again, the state that a
    // search without results also ends in.
    named<QAbstractButton>("noMailerButton")->click();
    QCOMPARE(mail->getSelectedSource(), QString());
    QVERIFY(named<QWidget>("separatorwidget")->isHidden());
}

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QX_TEST_CLASS(AdvancedSettingsWidgetTest)
#include "AdvancedSettingsWidgetTest.moc"
