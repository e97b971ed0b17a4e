// The owner card over the fake engine (texts "T(key)"): the field-to-widget
// map both ways, load and save with a controller that stores the card and
// with the program's controllers, which store nothing (the error line, the
// card open, the fields kept), a change of language, and cancel.
#include "support/ChildWidget.h"
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/LostAndFoundModel.h"
#include "view/frame/PleaseWaitDialog.h"
#include "view/login/LostAndFoundWidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using qx::core::IActionController;
using qx::model::LostAndFoundModel;
using qx::test::child;
using qx::view::LostAndFoundWidget;

namespace {

using Getter = QString (LostAndFoundModel::*)() const;
using Setter = void (LostAndFoundModel::*)(const QString&);

// One row of the map. The member pointers let a loop read or write any field of a model without
// naming it, and the order of the rows fixes the order of the lists that widgets() and fields()
// return, so the two can be compared entry by entry.
struct Field {
    const char* widget;
    Getter get;
    Setter set;
};

// The map, in the order of the model.
const Field kFields[] = {
    {"firstName", &LostAndFoundModel::getFirstName, &LostAndFoundModel::setFirstName},
    {"lastName", &LostAndFoundModel::getLastName, &LostAndFoundModel::setLastName},
    {"street", &LostAndFoundModel::getStreet, &LostAndFoundModel::setStreet},
    {"zipCode", &LostAndFoundModel::getZipCode, &LostAndFoundModel::setZipCode},
    {"city", &LostAndFoundModel::getCity, &LostAndFoundModel::setCity},
    {"email", &LostAndFoundModel::getEmail, &LostAndFoundModel::setEmail},
    {"phoneNumbers", &LostAndFoundModel::getPhoneNumbers, &LostAndFoundModel::setPhoneNumbers},
    {"state", &LostAndFoundModel::getState, &LostAndFoundModel::setState},
    {"country", &LostAndFoundModel::getCountry, &LostAndFoundModel::setCountry},
    {"reward", &LostAndFoundModel::getReward, &LostAndFoundModel::setReward},
};

// Reads one widget by its object name. The reward is the only field in a QPlainTextEdit, the other
// nine are line edits, so the name decides both the type to look for and the call that reads the
// text.
QString shown(const LostAndFoundWidget& card, const char* widget)
{
    // QLatin1String compares the characters; a plain == on two const char pointers would compare
    // addresses.
    if (QLatin1String(widget) == QLatin1String("reward"))
        return child<QPlainTextEdit>(card, "reward")->toPlainText();
    return child<QLineEdit>(card, widget)->text();
}

// The ten widgets' texts, as "name=text".
QStringList widgets(const LostAndFoundWidget& card)
{
    QStringList out;
    for (const Field& f : kFields)
        out << QString(f.widget) + "=" + shown(card, f.widget);
    return out;
}

// Renders a model in the form and order of widgets(), so a whole card and a whole model are
// compared in one QCOMPARE. A model with only the city set to Lyon gives "city=Lyon" and nine
// entries with nothing after the sign.
QStringList fields(const LostAndFoundModel& model)
{
    QStringList out;
    for (const Field& f : kFields)
        out << QString(f.widget) + "=" + (model.*f.get)();
    return out;
}

// Types a distinct text into each widget: "<widget> typed".
void typeAll(LostAndFoundWidget& card)
{
    for (const Field& f : kFields) {
        // setPlainText() replaces what the box held, while the key clicks of the other branch add
        // to it at the cursor. A line edit that already has a text must be cleared first if the
        // exact result matters.
        if (QLatin1String(f.widget) == QLatin1String("reward"))
            child<QPlainTextEdit>(card, "reward")->setPlainText("reward typed");
        else
            QTest::keyClicks(child<QLineEdit>(card, f.widget), QString(f.widget) + " typed");
    }
}

// A controller that keeps one card and answers at once that it did.
class CardKeeper : public qx::core::BackupActionController {
  public:
    // The one card the keeper knows: a load copies it out, a save overwrites it. Tests also set it
    // directly to play a card stored earlier.
    LostAndFoundModel stored;
    // Counts the requests, not the answers: it goes up even while deferSave holds the answer back.
    int saves = 0;
    // The save's answer waits for answerSave().
    bool deferSave = false;

    // The only answer a save gets here is success. It is public so that a test with deferSave set
    // can send it by hand, at the moment it chooses.
    void answerSave() { emit signal_saveLostAndFoundResult(true); }

    // The model must be filled before the signal goes out: over the connections of answerTo() the
    // card's slot runs inside the emit, before this method returns.
    void loadLostAndFound(QSharedPointer<LostAndFoundModel> model) override
    {
        *model = stored;
        emit signal_loadLostAndFoundResult(true);
    }
    void saveLostAndFound(QSharedPointer<LostAndFoundModel> model) override
    {
        // Count and copy come before the answer, so whatever the card does on hearing it, the
        // keeper already holds what was saved.
        ++saves;
        stored = *model;
        if (!deferSave)
            answerSave();
    }
};

// The card's owner's wiring of the answers.
void answerTo(LostAndFoundWidget& card, IActionController& actions)
{
    // The card is the receiver, so both connections end when it is destroyed. Everything lives in
    // one thread, which makes them direct calls: a request answered at once is fully handled when
    // the request returns.
    QObject::connect(&actions, &IActionController::signal_loadLostAndFoundResult, &card,
                     &LostAndFoundWidget::slot_lostAndFoundLoaded);
    QObject::connect(&actions, &IActionController::signal_saveLostAndFoundResult, &card,
                     &LostAndFoundWidget::slot_lostAndFoundSaved);
}

// Calls the slot by name through the meta-object, so no button has to be found or clicked, and the
// slot runs before this returns. The name must match exactly: a wrong one gives only a run-time
// warning and a false result, which is not looked at here.
void load(LostAndFoundWidget& card)
{
    QMetaObject::invokeMethod(&card, "on_loadButton_clicked");
}

} // namespace

class LostAndFoundWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void texts();
    void mapBothWays_data();
    void mapBothWays();
    void storedAndLoadedWithAKeeper();
    void theOverlayWaitsForTheSavesAnswer();
    void theProgramsControllersStoreNothing();
    void languageChangeKeepsTheFields();
    void cancelKeepsTheData();
};

// Runs before each test function and before each data row, so the ten rows of mapBothWays() start
// from the same reset state too.
void LostAndFoundWidgetTest::init()
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    edition::makeTest();
}

// Qt Test calls this after a failed test as well, so the factory is reset even when a check left
// the test function early.
void LostAndFoundWidgetTest::cleanup()
{
    qx::core::ActionControllerLazyFactory::reset();
}

void LostAndFoundWidgetTest::texts()
{
    LostAndFoundWidget card(nullptr);
    // Pairs of object name and text key. The keys are compared letter for letter, so their
    // spelling has to be exactly the one the card asks the engine for.
    const QList<QPair<const char*, const char*>> labels = {
        {"firstNameLabel", "QT_SYNC_IHM_CONTACT_FIRST"}, {"lastNameLabel", "QT_SYNC_IHM_CONTACT_LAST"},
        {"streetLabel", "QT_SYNC_IHM_CONTACT_STREET"},   {"zipCodeLabel", "QT_SYNC_IHM_CONTACT_ZIP"},
        {"cityLabel", "QT_SYNC_IHM_CONTACT_CITY"},       {"emailLabel", "QT_SYNC_IHM_CONTACT_EMAIL"},
        {"phoneLabel", "QT_SYNC_IHM_CONTACT_PHONE"},     {"stateLabel", "QT_SYNC_IHM_CONTACT_STATE"},
        {"countryLabel", "QT_SYNC_IHM_CONTACT_COUNTRY"}, {"labelLostAndFound", "QT_SYNC_IHM_LOSTANDOUND_DESCRIPTION"}};
    // The fake engine wraps a key instead of translating it: firstNameLabel has to show
    // "T(QT_SYNC_IHM_CONTACT_FIRST)". A text set without the engine would lack the wrapping and
    // fail.
    for (const auto& label : labels)
        QCOMPARE(child<QLabel>(card, label.first)->text(), QString("T(%1)").arg(label.second));
    QCOMPARE(child<QPushButton>(card, "saveButton")->text(), QString("T(QT_SYNC_MENU_FILE_SAVE)"));
    QCOMPARE(child<QPushButton>(card, "cancelButton")->text(), QString("T(QT_SYNC_IHM_DIALOG_CANCEL)"));
    // The invitation is the box's placeholder: the box itself is empty.
    QCOMPARE(child<QPlainTextEdit>(card, "reward")->placeholderText(),
             QString("T(QT_SYNC_IHM_LOSTANDOUND_MOREINFO)"));
    QCOMPARE(shown(card, "reward"), QString());
    QVERIFY(!card.isButtonRowShown());
}

// Each field alone: a load puts it in its widget only; a save takes it from
// there only.
void LostAndFoundWidgetTest::mapBothWays_data()
{
    // Each row carries the index of a map entry, not its name, so that the test can recognise the
    // entry by its address in kFields.
    QTest::addColumn<int>("field");
    // The count comes from the array itself, so an entry added to kFields gets its own row, named
    // after its widget, without a change here.
    for (int i = 0; i < int(sizeof kFields / sizeof kFields[0]); ++i)
        QTest::newRow(kFields[i].widget) << i;
}

void LostAndFoundWidgetTest::mapBothWays()
{
    QFETCH(int, field);
    const Field& f = kFields[field];
    CardKeeper keeper;
    // The keeper is a local object, so the shared pointer gets a deleter that does nothing; the
    // default one would delete an object on the stack. The keeper is declared before the card and
    // so outlives it.
    LostAndFoundWidget card(nullptr, QSharedPointer<IActionController>(&keeper, [](IActionController*) {}));
    answerTo(card, keeper);

    (keeper.stored.*f.set)("from the device");
    load(card);
    // Both references point into kFields, so the addresses are equal for exactly one entry. In the
    // row "city" the city box must show "from the device" and the nine others nothing, which
    // catches a value that lands in two widgets or in the wrong one.
    for (const Field& other : kFields)
        QCOMPARE(shown(card, other.widget), QString(&other == &f ? "from the device" : ""));

    // Loading a blank card empties the widget filled above. Without it the key clicks would add to
    // the old text and give "from the devicetyped".
    LostAndFoundModel blank;
    keeper.stored = blank;
    load(card);
    if (QLatin1String(f.widget) == QLatin1String("reward"))
        child<QPlainTextEdit>(card, "reward")->setPlainText("typed");
    else
        QTest::keyClicks(child<QLineEdit>(card, f.widget), "typed");
    // setModel() alone carries the widgets' texts into the card's own model, so the way back is
    // checked without a save.
    card.setModel();
    for (const Field& other : kFields)
        QCOMPARE((card.model().data()->*other.get)(), QString(&other == &f ? "typed" : ""));
}

void LostAndFoundWidgetTest::storedAndLoadedWithAKeeper()
{
    CardKeeper keeper;
    keeper.stored.setCity("Lyon");
    LostAndFoundWidget card(nullptr, QSharedPointer<IActionController>(&keeper, [](IActionController*) {}));
    answerTo(card, keeper);
    card.show();
    load(card);
    QCOMPARE(shown(card, "city"), QString("Lyon"));
    // The load left "Lyon" in this box, and typeAll() adds key by key: without the clear the city
    // would become "Lyoncity typed".
    child<QLineEdit>(card, "city")->clear();
    typeAll(card);
    QTest::mouseClick(child<QPushButton>(card, "saveButton"), Qt::LeftButton);
    QCOMPARE(keeper.saves, 1);
    QCOMPARE(fields(keeper.stored), widgets(card));
    // The comparison above would also hold if both sides were empty, so one typed text is checked
    // literally.
    QVERIFY(fields(keeper.stored).contains("reward=reward typed"));
    // Stored: the card closes, its overlay gone.
    QVERIFY(!card.isVisible());
    QVERIFY(!card.pleaseWait()->isVisible());
    // The card is hidden by now, which makes isVisible() false for every child. isVisibleTo() asks
    // whether the line would show if the card did, so an error line left on is still noticed.
    QVERIFY(!child<QLabel>(card, "errorLabel")->isVisibleTo(&card));

    // An empty reward is stored empty: the invitation is not a reward.
    keeper.stored = LostAndFoundModel();
    // The first card is still alive and wired to the keeper, so it hears the answers to this one
    // as well. The check at the end therefore looks only at what the keeper stored.
    LostAndFoundWidget fresh(nullptr, QSharedPointer<IActionController>(&keeper, [](IActionController*) {}));
    answerTo(fresh, keeper);
    fresh.show();
    load(fresh);
    QTest::mouseClick(child<QPushButton>(fresh, "saveButton"), Qt::LeftButton);
    QCOMPARE(fields(keeper.stored), fields(LostAndFoundModel()));
}

void LostAndFoundWidgetTest::theOverlayWaitsForTheSavesAnswer()
{
    CardKeeper keeper;
    // With the answer held back, the click returns while the save is still pending and the state
    // in between can be checked. Answered at once, the overlay would come and go within the click.
    keeper.deferSave = true;
    LostAndFoundWidget card(nullptr, QSharedPointer<IActionController>(&keeper, [](IActionController*) {}));
    answerTo(card, keeper);
    card.show();
    QTest::mouseClick(child<QPushButton>(card, "saveButton"), Qt::LeftButton);
    QVERIFY(card.pleaseWait()->isVisible());
    QVERIFY(card.isVisible());
    // The answer alone ends the wait: no event loop runs between this call and the two checks, so
    // overlay and card must be hidden inside the slot.
    keeper.answerSave();
    QVERIFY(!card.pleaseWait()->isVisible());
    QVERIFY(!card.isVisible());
}

void LostAndFoundWidgetTest::theProgramsControllersStoreNothing()
{
    // The local shared pointer keeps the factory's controller alive for the whole test, while
    // answerTo() wires the card, built without a controller of its own, to that object's answers.
    const QSharedPointer<IActionController> actions = qx::core::ActionControllerLazyFactory::getActionController(0);
    QVERIFY(!actions.isNull());
    LostAndFoundWidget card(nullptr);
    answerTo(card, *actions);
    card.show();
    QLabel* error = child<QLabel>(card, "errorLabel");
    typeAll(card);
    // Taken before the failing load and compared after it: a load that brings nothing must not
    // blank or change any of the ten texts.
    const QStringList typed = widgets(card);

    load(card);
    QVERIFY(error->isVisible());
    QCOMPARE(error->text(), QString("T(QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED)"));
    QCOMPARE(widgets(card), typed);

    // The next edit hides the line; a save that stored nothing shows it
    // again and the card stays, overlay hidden.
    QTest::keyClicks(child<QLineEdit>(card, "city"), "!");
    QVERIFY(!error->isVisible());
    QTest::mouseClick(child<QPushButton>(card, "saveButton"), Qt::LeftButton);
    QVERIFY(card.isVisible());
    QVERIFY(error->isVisible());
    QVERIFY(!card.pleaseWait()->isVisible());
    // The "!" went in at the end of "city typed", so this shows both that the edit arrived and
    // that the failed save left it in place.
    QVERIFY(widgets(card).contains("city=city typed!"));
}

void LostAndFoundWidgetTest::languageChangeKeepsTheFields()
{
    LostAndFoundWidget card(nullptr);
    typeAll(card);
    const QStringList typed = widgets(card);
    // The spy starts after the typing, so it counts only what the language change sends.
    QSignalSpy changed(&card, &LostAndFoundWidget::signal_languageChanged);
    qx::core::AppActionController::getInstance()->setLanguage("FR");
    // The test calls the slot itself after setting the language. One signal is expected from the
    // two steps together, and the typed texts must survive the relabelling.
    card.slot_localize();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(widgets(card), typed);
}

void LostAndFoundWidgetTest::cancelKeepsTheData()
{
    CardKeeper keeper;
    keeper.stored.setFirstName("Ann");
    LostAndFoundWidget card(nullptr, QSharedPointer<IActionController>(&keeper, [](IActionController*) {}));
    answerTo(card, keeper);
    load(card);
    // Typed after the load and not followed by setModel() or a save, so this text exists only in
    // the widget when cancel is clicked.
    QTest::keyClicks(child<QLineEdit>(card, "lastName"), "Lee");
    card.show();
    QSignalSpy finished(&card, &QDialog::finished);
    // Two different endings are watched: cancel must finish the dialog once, as rejected, and must
    // not send the signal of a closed window.
    QSignalSpy closed(&card, &qx::view::QxWindow::signal_windowClosed);
    QTest::mouseClick(child<QPushButton>(card, "cancelButton"), Qt::LeftButton);
    QVERIFY(!card.isVisible());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
    QCOMPARE(closed.size(), 0);
    QCOMPARE(keeper.saves, 0);
    // The model was loaded with an empty last name and cancel must not take over the typed one.
    // The widget and the model therefore differ from here on: "Lee" in the box, nothing in the
    // model.
    QCOMPARE(card.model()->getLastName(), QString());
    // The next run still shows what was typed.
    QCOMPARE(shown(card, "lastName"), QString("Lee"));
    QCOMPARE(shown(card, "firstName"), QString("Ann"));
}

// The include that follows is needed because a class with Q_OBJECT is defined in a source file,
// not a header: its generated code has to be compiled after the definition, in the same unit.
QX_TEST_CLASS(LostAndFoundWidgetTest)
#include "LostAndFoundWidgetTest.moc"
