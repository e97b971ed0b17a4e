// The settings panel's form: every object of the designer form by name,
// class and place, the fixed sizes the style sheets and the panel rely on,
// the initial states, the sizes kept while the panel is resized, the
// exclusive choices and the keyboard order of the file types.
#include "support/QxTest.h"

#include "model/BackupProfileModel.h"
#include "view/settings/AdvancedSettingsWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <memory>

using qx::view::AdvancedSettingsWidget;

namespace formtest {

// Compares what AdvancedSettingsWidget::setupForm builds on a bare QWidget with two tables,
// kObjects for places and kBounds for size limits, and with values written out in the test slots.
// QtTest calls init and cleanup around each slot and each data row, so every check meets a freshly
// built form and no state passes between them. everyObject_data and fixedSizes_data turn table
// entries into rows tagged with the object's name, and the matching slot reads the tag back to
// find the object. U is Qt's default maximum, so a maximum of U means the form sets none.
const int U = QWIDGETSIZE_MAX;

// Where an object of the form sits: "on:<widget>" for the layout installed
// on a widget, "tab:<index>" for a page of tabWidget, else the layout that
// holds it.
struct Placed {
    // Doubles as the data row's tag, and has to be unique in the whole form because everyObject
    // accepts exactly one object of that name.
    const char* name;
    // The exact class as the meta-object reports it; a subclass does not pass.
    const char* className;
    const char* in;
};

// Each entry names the direct container, not an outer one: horizontalLayout_2 is placed in
// verticalLayout_12, although the widget around both is sizeEstimatorFrame. Only widgets and
// layouts belong here, since the place check knows no other kind; mailerButtonGroup is therefore
// checked in initialStates. An object added to the form is not tested until it has an entry.
const Placed kObjects[] = {
    {"tabWidget", "QTabWidget", "horizontalLayout_4"},
    {"horizontalLayout_4", "QHBoxLayout", "on:AdvancedSettingsWidget"},
    // Page 0
    {"filesTab", "QWidget", "tab:0"},
    {"horizontalLayout", "QHBoxLayout", "on:filesTab"},
    {"verticalLayout_20", "QVBoxLayout", "horizontalLayout"},
    {"onlineVaultLayout", "QHBoxLayout", "verticalLayout_20"},
    {"horizontalLayout_12", "QHBoxLayout", "verticalLayout_20"},
    {"fileTreeFrame", "QFrame", "horizontalLayout_12"},
    {"verticalLayout_11", "QVBoxLayout", "on:fileTreeFrame"},
    {"treeFrame", "QFrame", "verticalLayout_11"},
    {"verticalLayout_15", "QVBoxLayout", "on:treeFrame"},
    {"sizeEstimatorFrame", "QFrame", "verticalLayout_11"},
    {"verticalLayout_12", "QVBoxLayout", "on:sizeEstimatorFrame"},
    {"horizontalLayout_2", "QHBoxLayout", "verticalLayout_12"},
    {"requierementSpaceLabel", "QLabel", "horizontalLayout_2"},
    {"requiredSize", "QLabel", "horizontalLayout_2"},
    {"sizeSpaceLabel2", "QLabel", "horizontalLayout_2"},
    {"requierementSpaceProgressBar", "QProgressBar", "verticalLayout_12"},
    {"SizeErrorLabel", "QLabel", "verticalLayout_12"},
    {"frame_2", "QFrame", "horizontalLayout_12"},
    {"verticalLayout_21", "QVBoxLayout", "on:frame_2"},
    {"fileExtFrame", "QFrame", "verticalLayout_21"},
    {"verticalLayout_13", "QVBoxLayout", "on:fileExtFrame"},
    {"horizontalLayout_7", "QHBoxLayout", "verticalLayout_13"},
    {"selectTypeLabel", "QLabel", "horizontalLayout_7"},
    {"extLayoutBlack", "QVBoxLayout", "verticalLayout_13"},
    {"allFileRadioButton", "QRadioButton", "extLayoutBlack"},
    {"selectFileRadioButton", "QRadioButton", "extLayoutBlack"},
    {"extensionLayout", "QGridLayout", "extLayoutBlack"},
    {"documentFrame", "QFrame", "extensionLayout"},
    {"documentCheckBox", "QCheckBox", "extensionLayout"},
    {"spreadSheetsFrame", "QFrame", "extensionLayout"},
    {"spreadsheetsCheckBox", "QCheckBox", "extensionLayout"},
    {"presentationFrame", "QFrame", "extensionLayout"},
    {"presentationCheckBox", "QCheckBox", "extensionLayout"},
    {"photosFrame", "QFrame", "extensionLayout"},
    {"photosCheckBox", "QCheckBox", "extensionLayout"},
    {"musicFrame", "QFrame", "extensionLayout"},
    {"musicCheckBox", "QCheckBox", "extensionLayout"},
    {"Videoframe", "QFrame", "extensionLayout"},
    {"videoCheckBox", "QCheckBox", "extensionLayout"},
    {"otherFrame", "QFrame", "extensionLayout"},
    {"otherCheckBox", "QCheckBox", "extensionLayout"},
    {"othersFilesLineEdit", "QLineEdit", "extensionLayout"},
    {"onlineMainOptionFrame", "QFrame", "verticalLayout_21"},
    {"verticalLayout_10", "QVBoxLayout", "on:onlineMainOptionFrame"},
    {"onlineOptionFrame", "QFrame", "verticalLayout_10"},
    {"verticalLayout_5", "QVBoxLayout", "on:onlineOptionFrame"},
    {"verticalLayout_22", "QVBoxLayout", "verticalLayout_5"},
    {"onlineGeneralLbl", "QLabel", "verticalLayout_22"},
    {"horizontalLayout_16", "QHBoxLayout", "verticalLayout_5"},
    {"sizeFilterCheckboxOnline", "QCheckBox", "horizontalLayout_16"},
    {"onlineSizeFilterChx", "QHBoxLayout", "verticalLayout_5"},
    {"sizeFilterSliderOnline", "QSlider", "onlineSizeFilterChx"},
    {"sizeFilterSelectedLabelOnline", "QLabel", "onlineSizeFilterChx"},
    // Page 1
    {"SettingsTab", "QWidget", "tab:1"},
    {"gridLayout_2", "QGridLayout", "on:SettingsTab"},
    {"generalOptionsFrame", "QFrame", "gridLayout_2"},
    {"verticalLayout_9", "QVBoxLayout", "on:generalOptionsFrame"},
    {"OptionsLabel", "QLabel", "verticalLayout_9"},
    {"frame", "QFrame", "verticalLayout_9"},
    {"verticalLayout_2", "QVBoxLayout", "on:frame"},
    {"fileIntegrityCheckbox", "QCheckBox", "verticalLayout_2"},
    {"autoSaveCheckBox", "QCheckBox", "verticalLayout_2"},
    {"liveBackupCheckBox", "QCheckBox", "verticalLayout_2"},
    {"horizontalLayout_3", "QHBoxLayout", "verticalLayout_2"},
    {"revisionNumber", "QSpinBox", "horizontalLayout_3"},
    {"revisionToKeepLabel", "QLabel", "horizontalLayout_3"},
    {"backupManagerFrame_2", "QFrame", "gridLayout_2"},
    {"verticalLayout_8", "QVBoxLayout", "on:backupManagerFrame_2"},
    {"backupManagerLabel", "QLabel", "verticalLayout_8"},
    {"backupManagerFrame", "QFrame", "verticalLayout_8"},
    {"verticalLayout", "QVBoxLayout", "on:backupManagerFrame"},
    {"dateOptionsFrame", "QFrame", "gridLayout_2"},
    {"verticalLayout_7", "QVBoxLayout", "on:dateOptionsFrame"},
    {"dateFilterLabel", "QLabel", "verticalLayout_7"},
    {"gridLayout", "QGridLayout", "verticalLayout_7"},
    {"lastDateRadio", "QRadioButton", "gridLayout"},
    {"dateFilterSlider", "QSlider", "gridLayout"},
    {"dateFilterSelectedLabel", "QLabel", "gridLayout"},
    {"calendarRadio", "QRadioButton", "gridLayout"},
    {"calWidgetFrame", "QFrame", "gridLayout"},
    {"noDateFilterRadio", "QRadioButton", "gridLayout"},
    {"sizeOptionsFrame", "QFrame", "gridLayout_2"},
    {"verticalLayout_6", "QVBoxLayout", "on:sizeOptionsFrame"},
    {"sizeFilterLabel", "QLabel", "verticalLayout_6"},
    {"horizontalLayout_5", "QHBoxLayout", "verticalLayout_6"},
    {"sizeFilterCheckbox", "QCheckBox", "horizontalLayout_5"},
    {"sizeFilterSlider", "QSlider", "horizontalLayout_5"},
    {"sizeFilterSelectedLabel", "QLabel", "horizontalLayout_5"},
    // Page 2
    {"onlineOptionTab", "QWidget", "tab:2"},
    {"verticalLayout_14", "QVBoxLayout", "on:onlineOptionTab"},
    {"onlineAccountFrame", "QFrame", "verticalLayout_14"},
    {"horizontalLayout_6", "QHBoxLayout", "on:onlineAccountFrame"},
    {"verticalLayout_3", "QVBoxLayout", "horizontalLayout_6"},
    {"onlineAccountInfoPnl", "QWidget", "verticalLayout_3"},
    {"onlineAccountInfoLayout", "QVBoxLayout", "on:onlineAccountInfoPnl"},
    {"onlineSpaceInfoPnl", "QWidget", "verticalLayout_3"},
    {"onlineSpaceInfoLayout", "QVBoxLayout", "on:onlineSpaceInfoPnl"},
    {"verticalLayout_4", "QVBoxLayout", "horizontalLayout_6"},
    {"onlineImagePnl", "QWidget", "verticalLayout_4"},
    // Page 3
    {"mailerTab", "QWidget", "tab:3"},
    {"verticalLayout_19", "QVBoxLayout", "on:mailerTab"},
    {"widget", "QWidget", "verticalLayout_19"},
    {"verticalLayout_18", "QVBoxLayout", "on:widget"},
    {"mailerlabel", "QLabel", "verticalLayout_18"},
    {"mailerWidget", "QWidget", "verticalLayout_18"},
    {"horizontalLayout_14", "QHBoxLayout", "on:mailerWidget"},
    {"boxMailerwidget", "QWidget", "horizontalLayout_14"},
    {"verticalLayout_16", "QVBoxLayout", "on:boxMailerwidget"},
    {"boxMailerlabel", "QLabel", "verticalLayout_16"},
    {"mailerverticalLayout", "QVBoxLayout", "horizontalLayout_14"},
    {"outlookwidget", "QWidget", "mailerverticalLayout"},
    {"outlookhorizontalLayout", "QHBoxLayout", "on:outlookwidget"},
    {"outlookIconButton", "QPushButton", "outlookhorizontalLayout"},
    {"outlookButton", "QRadioButton", "outlookhorizontalLayout"},
    {"windowMailwidget", "QWidget", "mailerverticalLayout"},
    {"windowhorizontalLayout", "QHBoxLayout", "on:windowMailwidget"},
    {"windowIconButton", "QPushButton", "windowhorizontalLayout"},
    {"windowButton", "QRadioButton", "windowhorizontalLayout"},
    {"expressOutlookwidget", "QWidget", "mailerverticalLayout"},
    {"expresshorizontalLayout", "QHBoxLayout", "on:expressOutlookwidget"},
    {"expresIconButton", "QPushButton", "expresshorizontalLayout"},
    {"expressButton", "QRadioButton", "expresshorizontalLayout"},
    {"noMailerwidget", "QWidget", "mailerverticalLayout"},
    {"noMailerhorizontalLayout", "QHBoxLayout", "on:noMailerwidget"},
    {"noMailerIconButton", "QPushButton", "noMailerhorizontalLayout"},
    {"noMailerButton", "QRadioButton", "noMailerhorizontalLayout"},
    {"separatorwidget", "QWidget", "horizontalLayout_14"},
    {"verticalLayout_17", "QVBoxLayout", "on:separatorwidget"},
    {"separatorlabel", "QLabel", "verticalLayout_17"},
    {"itemwidget", "QWidget", "horizontalLayout_14"},
    {"horizontalLayout_15", "QHBoxLayout", "on:itemwidget"},
    {"mailContactcalendargridLayout", "QGridLayout", "horizontalLayout_15"},
    {"noteTaskPostgridLayout", "QGridLayout", "horizontalLayout_15"},
    {"mailWidget", "QWidget", "mailContactcalendargridLayout"},
    {"horizontalLayout_8", "QHBoxLayout", "on:mailWidget"},
    {"maillabel", "QLabel", "horizontalLayout_8"},
    {"mail_checkBox", "QCheckBox", "horizontalLayout_8"},
    {"contactWidget", "QWidget", "mailContactcalendargridLayout"},
    {"horizontalLayout_10", "QHBoxLayout", "on:contactWidget"},
    {"contactlabel", "QLabel", "horizontalLayout_10"},
    {"contact_checkBox", "QCheckBox", "horizontalLayout_10"},
    {"calendarWidget", "QWidget", "mailContactcalendargridLayout"},
    {"horizontalLayout_9", "QHBoxLayout", "on:calendarWidget"},
    {"calendarlabel", "QLabel", "horizontalLayout_9"},
    {"calendar_checkBox", "QCheckBox", "horizontalLayout_9"},
    {"noteWidget", "QWidget", "noteTaskPostgridLayout"},
    {"horizontalLayout_11", "QHBoxLayout", "on:noteWidget"},
    {"notelabel", "QLabel", "horizontalLayout_11"},
    {"note_checkBox", "QCheckBox", "horizontalLayout_11"},
    {"taskWidget", "QWidget", "noteTaskPostgridLayout"},
    {"horizontalLayout_121", "QHBoxLayout", "on:taskWidget"},
    {"tasklabel", "QLabel", "horizontalLayout_121"},
    {"task_checkBox", "QCheckBox", "horizontalLayout_121"},
    {"postWidget", "QWidget", "noteTaskPostgridLayout"},
    {"horizontalLayout_13", "QHBoxLayout", "on:postWidget"},
    {"postlabel", "QLabel", "horizontalLayout_13"},
    {"post_checkBox", "QCheckBox", "horizontalLayout_13"},
};

// Minimum and maximum sizes that the form fixes.
struct Bounds {
    const char* name;
    // In pixels. A minimum of 0 and a maximum of U are Qt's defaults; equal minimum and maximum
    // fix that dimension, as 370 does for the width of fileExtFrame.
    int minWidth, minHeight, maxWidth, maxHeight;
};

// The limits are compared as stored, not as the layout applies them. That is why a row may hold a
// maximum below its minimum: Qt keeps the two values independently, and evening them out in the
// form would fail the row. The first entry is the panel itself, whose limits also decide the
// results in resizedWithinItsBounds.
const Bounds kBounds[] = {
    {"AdvancedSettingsWidget", 750, 400, 955, 500},
    {"sizeEstimatorFrame", 0, 0, U, 100},
    {"requierementSpaceProgressBar", 0, 0, U, 15},
    {"fileExtFrame", 370, 0, 370, U},
    {"selectTypeLabel", 0, 32, U, 32},
    {"othersFilesLineEdit", 0, 0, 130, U},
    {"documentFrame", 20, 20, U, U},
    {"Videoframe", 20, 20, U, U},
    {"onlineMainOptionFrame", 370, 0, 370, U},
    {"onlineOptionFrame", 370, 80, 370, U},
    {"onlineGeneralLbl", 370, 32, 370, 32},
    {"sizeFilterCheckboxOnline", 370, 0, 370, U},
    {"sizeFilterSliderOnline", 160, 22, 160, 22},
    {"OptionsLabel", 0, 32, U, 32},
    {"revisionNumber", 0, 0, 50, U},
    {"backupManagerLabel", 0, 32, U, 32},
    // The maximum below the minimum, as the style sheets know it.
    {"backupManagerFrame", 0, 120, U, 100},
    {"dateFilterLabel", 0, 32, U, 32},
    {"dateFilterSlider", 160, 22, U, U},
    {"calWidgetFrame", 175, 32, U, U},
    {"sizeOptionsFrame", 0, 80, U, 100},
    {"sizeFilterLabel", 0, 32, U, 32},
    {"sizeFilterSlider", 160, 22, 160, 22},
    {"onlineAccountInfoPnl", 0, 0, U, 140},
    {"onlineSpaceInfoPnl", 0, 140, U, U},
    {"onlineImagePnl", 357, 289, 357, 289},
    {"mailerlabel", 0, 32, U, 32},
    {"boxMailerwidget", 140, 0, U, U},
    {"outlookIconButton", 64, 64, U, U},
    {"expresIconButton", 64, 64, U, U},
    {"separatorwidget", 0, 0, 10, U},
};

} // namespace formtest

// Works on a plain QWidget and not on an AdvancedSettingsWidget, so the states seen are those that
// setupForm leaves, before the panel's own code fills or changes anything. QtTest runs the private
// slots by name: init and cleanup surround the tests, and a slot ending in _data supplies the rows
// of its namesake instead of being a test itself.
class AdvancedSettingsFormTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void everyObject_data();
    void everyObject();
    void fixedSizes_data();
    void fixedSizes();
    void initialStates();
    void resizedWithinItsBounds_data();
    void resizedWithinItsBounds();
    void exclusiveChoices();
    void tabOrderEndsOnTheDocuments();

  private:
    // The form's object of that name and class (the test fails on a null).
    template <class T> T* named(const char* name) const
    {
        // Searches all descendants, layouts included, not just direct children. A wrong class
        // gives null just as a missing name does. Subclasses are accepted, though: asking for a
        // QFrame also finds a QLabel, which is why the exact class is checked in everyObject.
        return m_panel->findChild<T*>(QString::fromLatin1(name));
    }

    // Owns the root widget, and through Qt's parent links the whole form. Pointers obtained from
    // named() are valid only until the next reset.
    std::unique_ptr<QWidget> m_panel;
};

// Has no parent, so the panel is a window of its own; the modality, resizing and activation checks
// rely on that.
void AdvancedSettingsFormTest::init()
{
    m_panel.reset(new QWidget);
    AdvancedSettingsWidget::setupForm(m_panel.get());
}

// Runs after a failed test as well, because a failing QCOMPARE or QVERIFY merely returns from the
// slot. The form is gone before the next one is built, so two never compete for the focus.
void AdvancedSettingsFormTest::cleanup()
{
    m_panel.reset();
}

// Only class and place need columns, as the name travels in the row's tag. A failure is thus
// reported under the name of the object concerned.
void AdvancedSettingsFormTest::everyObject_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("in");
    for (const formtest::Placed& object : formtest::kObjects)
        QTest::newRow(object.name) << QString::fromLatin1(object.className) << QString::fromLatin1(object.in);
}

void AdvancedSettingsFormTest::everyObject()
{
    QFETCH(QString, className);
    QFETCH(QString, in);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // Asks for QObject so that widgets and layouts are counted together: a layout and a widget
    // sharing a name would give 2 and fail, where findChild would quietly take one of them.
    const QList<QObject*> found = m_panel->findChildren<QObject*>(name);
    QCOMPARE(found.size(), 1);
    QObject* object = found.first();
    QCOMPARE(QString::fromLatin1(object->metaObject()->className()), className);

    // For "tab:2" the text after the four characters of the prefix is "2", the page's index in
    // tabWidget. This fixes the order of the pages, which code choosing a page by number depends
    // on.
    if (in.startsWith("tab:")) {
        const int index = in.mid(4).toInt();
        QCOMPARE(named<QTabWidget>("tabWidget")->widget(index), object);
        // setupForm leaves the tab titles empty; text put into the form itself would fail here.
        QVERIFY(named<QTabWidget>("tabWidget")->tabText(index).isEmpty());
        return;
    }
    // A layout installed on a widget is recognised from the widget's side, through layout(). For
    // "on:filesTab" that must be horizontalLayout itself, not a layout nested inside it.
    if (in.startsWith("on:")) {
        const QString owner = in.mid(3);
        // findChild looks only below the object it is called on, so the panel's own name has to be
        // handled apart. horizontalLayout_4 is the entry that needs this.
        QWidget* widget =
            owner == m_panel->objectName() ? m_panel.get() : m_panel->findChild<QWidget*>(owner);
        QVERIFY(widget);
        QCOMPARE(static_cast<QObject*>(widget->layout()), object);
        return;
    }
    // What is left is the plain name of a layout. A misspelt container in the table ends here,
    // with its name in the message.
    QLayout* container = m_panel->findChild<QLayout*>(in);
    QVERIFY2(container, qPrintable(in));
    // Adding a layout to another one makes the outer layout its parent, so the parent link alone
    // proves the nesting.
    if (QLayout* layout = qobject_cast<QLayout*>(object)) {
        QCOMPARE(static_cast<QObject*>(layout->parent()), static_cast<QObject*>(container));
    } else {
        // A widget's parent is never the layout but the widget that the layout serves, so two
        // checks are needed: the layout holds it as an item, and both belong to the same widget.
        // For requiredSize the container is horizontalLayout_2, and parentWidget() climbs through
        // verticalLayout_12 to sizeEstimatorFrame.
        QWidget* widget = qobject_cast<QWidget*>(object);
        QVERIFY(container->indexOf(widget) >= 0);
        QCOMPARE(widget->parentWidget(), container->parentWidget());
    }
}

// The row for fileExtFrame, for example, expects a minimum of 370 x 0 and a maximum of 370 x U.
void AdvancedSettingsFormTest::fixedSizes_data()
{
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("maximum");
    for (const formtest::Bounds& b : formtest::kBounds)
        QTest::newRow(b.name) << QSize(b.minWidth, b.minHeight) << QSize(b.maxWidth, b.maxHeight);
}

void AdvancedSettingsFormTest::fixedSizes()
{
    QFETCH(QSize, minimum);
    QFETCH(QSize, maximum);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // As in everyObject, the panel cannot be found among its own children and is matched by name
    // first.
    QWidget* widget = name == m_panel->objectName() ? m_panel.get() : m_panel->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->minimumSize(), minimum);
    QCOMPARE(widget->maximumSize(), maximum);
}

// Reads the form untouched: nothing is shown, clicked or resized before the comparisons.
void AdvancedSettingsFormTest::initialStates()
{
    QCOMPARE(m_panel->objectName(), QString("AdvancedSettingsWidget"));
    QCOMPARE(m_panel->windowModality(), Qt::WindowModal);
    // The starting size lies inside the panel's limits of 750 x 400 and 955 x 500, so it is not
    // clamped.
    QCOMPARE(m_panel->size(), QSize(834, 481));
    QCOMPARE(named<QTabWidget>("tabWidget")->count(), 4);
    QCOMPARE(named<QTabWidget>("tabWidget")->currentIndex(), 0);

    // Exactly one of the three date choices starts checked, the one without a filter.
    QVERIFY(named<QRadioButton>("noDateFilterRadio")->isChecked());
    QVERIFY(!named<QRadioButton>("lastDateRadio")->isChecked());
    QVERIFY(!named<QRadioButton>("calendarRadio")->isChecked());
    // The three sliders share one scale of five positions, 0 to 4, and a page step of 1 moves them
    // a single position. Code that maps positions to sizes or dates depends on this range.
    for (QSlider* slider : {named<QSlider>("sizeFilterSlider"), named<QSlider>("sizeFilterSliderOnline"),
                            named<QSlider>("dateFilterSlider")}) {
        QCOMPARE(slider->minimum(), 0);
        QCOMPARE(slider->maximum(), 4);
        QCOMPARE(slider->value(), 0);
        QCOMPARE(slider->pageStep(), 1);
        QCOMPARE(slider->tickPosition(), QSlider::TicksAbove);
        QCOMPARE(slider->orientation(), Qt::Horizontal);
    }
    QCOMPARE(named<QSpinBox>("revisionNumber")->value(), 3);
    QCOMPARE(named<QSpinBox>("revisionNumber")->minimum(), 1);
    QCOMPARE(named<QSpinBox>("revisionNumber")->maximum(), 10);
    QCOMPARE(named<QProgressBar>("requierementSpaceProgressBar")->value(), 0);
    QCOMPARE(named<QProgressBar>("requierementSpaceProgressBar")->minimum(), 0);
    QCOMPARE(named<QProgressBar>("requierementSpaceProgressBar")->maximum(), 100);
    QVERIFY(named<QProgressBar>("requierementSpaceProgressBar")->isTextVisible());
    // The field starts disabled although it already holds text. tabOrderEndsOnTheDocuments counts
    // on this when the Tab key passes it over.
    QVERIFY(!named<QLineEdit>("othersFilesLineEdit")->isEnabled());
    QCOMPARE(named<QLineEdit>("othersFilesLineEdit")->text(), QString("zip,rar"));
    QCOMPARE(named<QLabel>("SizeErrorLabel")->styleSheet(), QString("color: rgb(255, 0, 0);"));
    QVERIFY(named<QLabel>("SizeErrorLabel")->wordWrap());
    QVERIFY(named<QLabel>("selectTypeLabel")->font().bold());
    QCOMPARE(named<QLabel>("onlineGeneralLbl")->font().pointSize(), 13);
    QVERIFY(!named<QCheckBox>("musicCheckBox")->isChecked());
    // The empty hosts that the panel fills.
    for (QLayout* host : QList<QLayout*>{
             named<QVBoxLayout>("verticalLayout_15"), named<QVBoxLayout>("verticalLayout"),
             named<QVBoxLayout>("onlineAccountInfoLayout"), named<QVBoxLayout>("onlineSpaceInfoLayout"),
             named<QHBoxLayout>("onlineVaultLayout")})
        QCOMPARE(host->count(), 0);
    // Unlike the hosts above, this frame must have no layout at all: Qt refuses a second layout on
    // a widget that already has one, so one set by the form would block a later one.
    QVERIFY(!named<QFrame>("calWidgetFrame")->layout());
    // The group is neither widget nor layout, so it has no entry in kObjects. With the panel as
    // its parent it is deleted together with the form.
    QCOMPARE(named<QButtonGroup>("mailerButtonGroup")->parent(), static_cast<QObject*>(m_panel.get()));
}

// Two rows ask for the limits themselves and must get them unchanged; the other two go beyond them
// in both dimensions and must be clamped, 300 x 200 up to 750 x 400 and 1600 x 1000 down to 955 x
// 500.
void AdvancedSettingsFormTest::resizedWithinItsBounds_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("given");
    QTest::newRow("smallest") << QSize(750, 400) << QSize(750, 400);
    QTest::newRow("largest") << QSize(955, 500) << QSize(955, 500);
    QTest::newRow("too small") << QSize(300, 200) << QSize(750, 400);
    QTest::newRow("too large") << QSize(1600, 1000) << QSize(955, 500);
}

void AdvancedSettingsFormTest::resizedWithinItsBounds()
{
    QFETCH(QSize, asked);
    QFETCH(QSize, given);
    // The panel has to be on screen, as the children's sizes compared below come from a real
    // layout pass.
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    // Each page is selected before its widgets are measured, since a page that is not current is
    // hidden and may still have old geometry. Going through both pages also shows that changing
    // the page leaves the panel's size within its limits.
    for (int page : {0, 1}) {
        named<QTabWidget>("tabWidget")->setCurrentIndex(page);
        m_panel->resize(asked);
        // Handles the pending resize and layout events; activate() then forces any layout still
        // outstanding, so the sizes read next are settled.
        QCoreApplication::processEvents();
        m_panel->layout()->activate();
        QCOMPARE(m_panel->size(), given);
        if (page == 0) {
            // The casts give the braced list a single element type, which the mix of QFrame,
            // QLabel and QCheckBox pointers would not. The whole column must stay 370 wide
            // whatever size the panel has.
            for (QWidget* column : {static_cast<QWidget*>(named<QFrame>("fileExtFrame")),
                                    static_cast<QWidget*>(named<QFrame>("onlineMainOptionFrame")),
                                    static_cast<QWidget*>(named<QFrame>("onlineOptionFrame")),
                                    static_cast<QWidget*>(named<QLabel>("onlineGeneralLbl")),
                                    static_cast<QWidget*>(named<QCheckBox>("sizeFilterCheckboxOnline"))})
                QVERIFY2(column->width() == 370, qPrintable(column->objectName()));
            QCOMPARE(named<QSlider>("sizeFilterSliderOnline")->size(), QSize(160, 22));
        } else {
            // This slider is on page 1, its online counterpart on page 0, so each can only be
            // measured while its own page is current.
            QCOMPARE(named<QSlider>("sizeFilterSlider")->size(), QSize(160, 22));
        }
    }
}

// The first two groups are exclusive because their radio buttons share a parent widget, which Qt
// handles by itself. The four mailer buttons each sit in a widget of their own, so only
// mailerButtonGroup can link them; taking a button out of that group would let two stay checked.
void AdvancedSettingsFormTest::exclusiveChoices()
{
    const QList<QList<QAbstractButton*>> groups = {
        {named<QRadioButton>("lastDateRadio"), named<QRadioButton>("calendarRadio"),
         named<QRadioButton>("noDateFilterRadio")},
        {named<QRadioButton>("allFileRadioButton"), named<QRadioButton>("selectFileRadioButton")},
        {named<QRadioButton>("outlookButton"), named<QRadioButton>("windowButton"),
         named<QRadioButton>("expressButton"), named<QRadioButton>("noMailerButton")},
    };
    for (const QList<QAbstractButton*>& group : groups) {
        // Every button takes its turn as the chosen one, and after each click the whole group is
        // looked at: three buttons make nine comparisons. click() does not need the panel to be
        // shown.
        for (QAbstractButton* chosen : group) {
            chosen->click();
            for (QAbstractButton* button : group)
                QVERIFY2(button->isChecked() == (button == chosen), qPrintable(button->objectName()));
        }
    }
    // Index 2 is the mailer list above, so the lists must keep their order. buttons() returns them
    // in the order they were added, so the form has to add Outlook's button first and the one for
    // no mailer last.
    QCOMPARE(named<QButtonGroup>("mailerButtonGroup")->buttons(), groups.at(2));
    QVERIFY(named<QButtonGroup>("mailerButtonGroup")->exclusive());
}

// Checks the order twice: first by walking Qt's focus chain, which still includes disabled
// widgets, then with a real Tab key press, which skips them.
void AdvancedSettingsFormTest::tabOrderEndsOnTheDocuments()
{
    // The focus chain through the file types follows the form's order of
    // creation: the documents' box last, after the field of other types.
    const QList<QWidget*> expected = {
        named<QRadioButton>("allFileRadioButton"), named<QRadioButton>("selectFileRadioButton"),
        named<QCheckBox>("spreadsheetsCheckBox"),  named<QCheckBox>("presentationCheckBox"),
        named<QCheckBox>("photosCheckBox"),        named<QCheckBox>("musicCheckBox"),
        named<QCheckBox>("videoCheckBox"),         named<QCheckBox>("otherCheckBox"),
        named<QLineEdit>("othersFilesLineEdit"),   named<QCheckBox>("documentCheckBox")};
    QList<QWidget*> chain;
    // The focus chain is a ring, so the walk ends by the number collected, not on a null. Should
    // the form offer too few stops, the ring comes round to the first button again and the
    // comparison fails instead of the loop running on.
    for (QWidget* w = named<QRadioButton>("allFileRadioButton"); w && chain.size() < expected.size();
         w = w->nextInFocusChain()) {
        // The chain also links frames and labels that take no focus by Tab; they are left out
        // here. The policy does not depend on the enabled state, so the disabled
        // othersFilesLineEdit is still collected, as expected demands.
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w;
    }
    QCOMPARE(chain, expected);

    // By the keyboard: the disabled field is passed over.
    m_panel->show();
    // focusWidget() reports a widget only while the application has an active window, so the panel
    // must be active before focus is set or read.
    QApplication::setActiveWindow(m_panel.get());
    QVERIFY(QTest::qWaitForWindowActive(m_panel.get()));
    named<QCheckBox>("otherCheckBox")->setFocus(Qt::TabFocusReason);
    // Focus may arrive with a delay, so QTRY_COMPARE repeats the check until it holds or time runs
    // out. The key must not be sent before this, or it would start from the wrong widget.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(named<QCheckBox>("otherCheckBox")));
    // Next in the chain is othersFilesLineEdit, but it is disabled, so one Tab has to land on
    // documentCheckBox.
    QTest::keyClick(named<QCheckBox>("otherCheckBox"), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(named<QCheckBox>("documentCheckBox")));
}

QX_TEST_CLASS(AdvancedSettingsFormTest)

#include "AdvancedSettingsFormTest.moc"
