// The language chooser and the welcome screen over the fake engine (texts
// "T(key)"): the rows an edition's language map gives, the current item, what
// a choice emits, the label by product line and its alignment by edition,
// right to left in Arabic, and the screen's relayed signals and unticked box.
#include "support/QxTest.h"

#include "branding/EditionSupport.h"
#include "branding/TestEdition.h"
#include "core/AppActionController.h"
#include "core/LanguageUtils.h"
#include "fakeengine/FakeEngine.h"
#include "support/ChildWidget.h"
#include "view/login/EulaWidget.h"
#include "view/login/SelectLanguage.h"
#include "view/login/WelcomeWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>

using qx::core::AppActionController;
using qx::view::SelectLanguage;
using qx::view::WelcomeWidget;
using qx::test::child;

namespace {

// Finds the box by its object name. The chooser is const but the box comes back writable, so a
// test can also make a choice through it.
QComboBox* combo(const SelectLanguage& chooser)
{
    return child<QComboBox>(chooser, "choixLangCB");
}

QStringList names(const QComboBox& box)
{
    QStringList list;
    for (int i = 0; i < box.count(); ++i)
        list << box.itemText(i);
    return list;
}

// Reads the role that currentData() reads by default. A row without data would come out as 0,
// which is also the value of English, so the tests compare the names as well.
QList<int> values(const QComboBox& box)
{
    QList<int> list;
    for (int i = 0; i < box.count(); ++i)
        list << box.itemData(i, Qt::UserRole).toInt();
    return list;
}

// The languages of the map, with values that are not their codes: only the
// keys count.
QMap<int, QString> languages(std::initializer_list<int> keys)
{
    // QMap keeps its keys sorted and unique, so the order of the argument is lost: {6, 0, 3} is
    // walked as 0, 3, 6.
    QMap<int, QString> map;
    for (int key : keys)
        map.insert(key, QStringLiteral("??"));
    return map;
}

} // namespace

// Qt Test runs init() and cleanup() around each test slot and each data row. The language, the
// edition and the fake engine's answers live outside this object, so a test may change them freely
// but must not count on what an earlier one left.
class LanguageChooserTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void everyLanguageInTableOrderUnderItsOwnName();
    void theEditionsMapChoosesTheRows();
    void theCurrentLanguageIsSelected();
    void aLanguageNotListedLeavesNoCurrentItem();
    void aChoiceEmitsItsValueOnce();
    void labelByProductLine_data();
    void labelByProductLine();
    void arabicLaysOutRightToLeft();
    void welcomeRelaysBothSignals();
    void welcomeUnticksTheBoxOnEveryShow();
    void welcomeHoldsTheHeaderAndNarrowsInLine2();
};

void LanguageChooserTest::init()
{
    qx::fake::reset();
    // The edition for tests that name none; it has to be in place before a chooser is built.
    edition::make("LOCKVANEBRELLON");
    AppActionController::getInstance()->setLanguage("EN");
}

void LanguageChooserTest::cleanup()
{
    // Runs even when a failed QCOMPARE has left the test early, so a language such as Arabic does
    // not stay set for whatever runs next.
    AppActionController::getInstance()->setLanguage("EN");
}

void LanguageChooserTest::everyLanguageInTableOrderUnderItsOwnName()
{
    // The rows are there as soon as the constructor returns; slot_localize() is not needed for
    // them.
    SelectLanguage chooser(nullptr);
    // The position in this list is also the row's value: English is 0, Deutsch 3, Français 6,
    // Svensk 12 and the last row 18. The numbers in the tests below come from here.
    const QStringList expected{"English",  "Čeština",   "Dansk",   "Deutsch", "Nederlands", "Español", "Français",
                               "Italiano", "Norsk",     "Polski",  "Português", "Русский",   "Svensk",  "Türkçe",
                               "العربية",  "简体中文", "繁體中文", "日本語",  "한국어"};
    QCOMPARE(names(*combo(chooser)), expected);
    QList<int> order;
    for (int i = 0; i < 19; ++i)
        order << i;
    QCOMPARE(values(*combo(chooser)), order);
}

void LanguageChooserTest::theEditionsMapChoosesTheRows()
{
    const QSharedPointer<edition::TestEdition> test = edition::makeTest();
    test->languages = languages({6, 0, 3});
    SelectLanguage chooser(nullptr);
    QCOMPARE(names(*combo(chooser)), (QStringList{"English", "Deutsch", "Français"}));
    QCOMPARE(values(*combo(chooser)), (QList<int>{0, 3, 6}));
}

void LanguageChooserTest::theCurrentLanguageIsSelected()
{
    // The controller takes a letter code while the row carries a number: "DE" must lead to the row
    // whose value is LANG_GE.
    AppActionController::getInstance()->setLanguage("DE");
    SelectLanguage chooser(nullptr);
    QCOMPARE(combo(chooser)->currentText(), QString("Deutsch"));
    QCOMPARE(combo(chooser)->currentData().toInt(), int(qx::core::LANG_GE));
}

void LanguageChooserTest::aLanguageNotListedLeavesNoCurrentItem()
{
    // "SV" belongs to value 12, which the map below leaves out.
    AppActionController::getInstance()->setLanguage("SV");
    const QSharedPointer<edition::TestEdition> test = edition::makeTest();
    test->languages = languages({0, 3, 6});
    SelectLanguage chooser(nullptr);
    QCOMPARE(combo(chooser)->currentIndex(), -1);
    QSignalSpy chosen(&chooser, QOverload<int>::of(&SelectLanguage::signal_languageChanged));
    // QComboBox reports only a change of index. Starting from -1, choosing row 0 is a change and
    // emits 0; had the box fallen back to row 0, the user could not choose English at all.
    combo(chooser)->setCurrentIndex(0);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), 0);
}

void LanguageChooserTest::aChoiceEmitsItsValueOnce()
{
    SelectLanguage chooser(nullptr);
    // The signal has two overloads, one with the chosen value and one without arguments, so the
    // pointer needs QOverload to name the one meant.
    QSignalSpy chosen(&chooser, QOverload<int>::of(&SelectLanguage::signal_languageChanged));
    const int svensk = combo(chooser)->findText("Svensk");
    combo(chooser)->setCurrentIndex(svensk);
    // The same row again is no change of index, hence one emission for two calls.
    combo(chooser)->setCurrentIndex(svensk);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), 12);
    // The chooser applies nothing itself.
    QCOMPARE(AppActionController::getInstance()->getLanguage(), QString("EN"));
}

// The "right" column decides both the alignment and the spacer's width. The row "vault without
// online" has the backup text but the vault alignment, so text and side cannot be derived from one
// another. The four trailing spaces are part of the expected text.
void LanguageChooserTest::labelByProductLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("right");
    QTest::newRow("vault, shipped") << "LOCKVANEBRELLON" << "T(INSTALL_STEP1_1)    " << true;
    QTest::newRow("vault, maker") << "LOCKVANEMORVANE" << "T(INSTALL_STEP1_1)    " << true;
    QTest::newRow("encryption") << "ENCRYPTIONAPPLICATION" << "T(INSTALL_STEP1_1)    " << true;
    QTest::newRow("vault without online") << "LOCKVANEBRELLONLOCAL" << "T(QT_SYNC_PLEASE_SELECT_LANG)" << true;
    QTest::newRow("backup") << "MORVANEONLINE" << "T(QT_SYNC_PLEASE_SELECT_LANG)" << false;
}

void LanguageChooserTest::labelByProductLine()
{
    QFETCH(QString, line);
    QFETCH(QString, text);
    QFETCH(bool, right);
    // Replaces the edition set by init(), before the chooser reads it.
    edition::make(line);
    SelectLanguage chooser(nullptr);
    QLabel* label = child<QLabel>(chooser, "labelLang");
    // Unlike the rows, the label stays empty until slot_localize() is called.
    QVERIFY(label->text().isEmpty());
    QSignalSpy localized(&chooser, QOverload<>::of(&SelectLanguage::signal_languageChanged));
    chooser.slot_localize();
    QCOMPARE(localized.count(), 1);
    QCOMPARE(label->text(), text);
    QCOMPARE(bool(label->alignment() & Qt::AlignRight), right);
    QCOMPARE(bool(label->alignment() & Qt::AlignLeft), !right);
    // The vault editions keep the combo 200 pixels from the right edge.
    QSpacerItem* spacer = chooser.layout()->itemAt(2)->spacerItem();
    // spacerItem() gives null when the layout item is a widget or a layout, so a changed item
    // order fails here instead of crashing on the next line.
    QVERIFY(spacer != nullptr);
    QCOMPARE(spacer->sizeHint().width(), right ? 200 : 40);
    // The combo's rows keep their own names.
    QCOMPARE(combo(chooser)->itemText(0), QString("English"));
}

void LanguageChooserTest::arabicLaysOutRightToLeft()
{
    AppActionController::getInstance()->setLanguage("AR");
    SelectLanguage chooser(nullptr);
    chooser.slot_localize();
    chooser.resize(600, 41);
    // Child positions mean something only after the layout has run, so the chooser gets a size and
    // is shown before x() is compared.
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    QCOMPARE(chooser.layoutDirection(), Qt::RightToLeft);
    QCOMPARE(combo(chooser)->currentText(), QString("العربية"));
    // The label stands on the right, the combo to its left.
    QVERIFY(child<QLabel>(chooser, "labelLang")->x() > combo(chooser)->x());
    // No slot is called on the chooser here: a change of language alone must turn a chooser that
    // is already on screen.
    AppActionController::getInstance()->setLanguage("EN");
    QCOMPARE(chooser.layoutDirection(), Qt::LeftToRight);
}

void LanguageChooserTest::welcomeRelaysBothSignals()
{
    WelcomeWidget screen(new QLabel("header"));
    // One call on the screen has to reach both parts, the chooser's label and the agreement's.
    screen.slot_localize();
    QCOMPARE(child<QLabel>(screen, "labelLang")->text(), QString("T(INSTALL_STEP1_1)    "));
    QCOMPARE(child<QLabel>(screen, "labelContrat")->text(), QString("T(QT_SYNC_LICENCE_PLEASE_READ)"));
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    // The spies start after slot_localize(), so only what the user does below is counted.
    QSignalSpy language(&screen, &WelcomeWidget::signal_languageChanged);
    QSignalSpy eula(&screen, &WelcomeWidget::signal_checkEula);
    QComboBox* box = child<QComboBox>(screen, "choixLangCB");
    box->setCurrentIndex(box->findText("Français"));
    QCheckBox* accept = child<QCheckBox>(screen, "checkContrat");
    QVERIFY(accept->isVisibleTo(&screen));
    // Clicks near the left end, where the tick box is drawn. A check box reacts only over its
    // contents, and the centre of a wide one may lie beyond them.
    QTest::mouseClick(accept, Qt::LeftButton, Qt::NoModifier, QPoint(8, accept->height() / 2));
    QCOMPARE(language.count(), 1);
    QCOMPARE(language.at(0).at(0).toInt(), 6);
    QCOMPARE(eula.count(), 1);
    QCOMPARE(eula.at(0).at(0).toBool(), true);
}

void LanguageChooserTest::welcomeUnticksTheBoxOnEveryShow()
{
    // A note of many lines: the screen grows rather than overlap its rows.
    qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
        // This answer serves all keys, so the usual "T(key)" form is built here for the others
        // too.
        const std::wstring key = call.args.at(0);
        std::wstring text = L"T(" + key + L")";
        if (key == L"QT_BACKUP_BCKP_LH_EULA") {
            // Sixty times 17 characters adds 1020 to the note, enough to wrap over many lines.
            for (int i = 0; i < 60; ++i)
                text += L" accept the terms";
        }
        return qx::fake::Answer(text);
    });
    WelcomeWidget screen(new QLabel("header"));
    screen.slot_localize();
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QCheckBox* accept = child<QCheckBox>(screen, "checkContrat");
    QTest::mouseClick(accept, Qt::LeftButton, Qt::NoModifier, QPoint(8, accept->height() / 2));
    // Without a ticked box to start from, the check after the second show would prove nothing.
    QVERIFY(accept->isChecked());
    // The agreement's rows do not overlap at the screen's own size.
    QWidget* area = child<QWidget>(screen, "scrollAreaWelcome");
    QWidget* note = child<QWidget>(screen, "installQX");
    // Both points are mapped to the screen's coordinates because the widgets need not share a
    // parent. The note's top may touch the area's lower edge but not lie above it.
    QVERIFY(note->mapTo(&screen, QPoint()).y() >= area->mapTo(&screen, QPoint(0, area->height())).y());
    QSignalSpy eula(&screen, &WelcomeWidget::signal_checkEula);
    screen.hide();
    screen.show();
    QVERIFY(!accept->isChecked());
    // The untick on show is silent. Code that remembers the last signal_checkEula value gets no
    // false from it and has to reset its own state.
    QCOMPARE(eula.count(), 0);
}

void LanguageChooserTest::welcomeHoldsTheHeaderAndNarrowsInLine2()
{
    for (const auto line : {qx::branding::IBranding::PRODUCT_LINE_BACKUP, qx::branding::IBranding::PRODUCT_LINE_SYNC}) {
        const QSharedPointer<edition::TestEdition> test = edition::makeTest();
        // The line is set before the screen is built.
        test->productLine = line;
        auto* header = new QLabel("header");
        WelcomeWidget screen(header);
        // The header was created without a parent; the screen takes it in, and with it the
        // ownership.
        QCOMPARE(header->parentWidget(), child<QWidget>(screen, "topWelcome"));
        QWidget* bottom = child<QWidget>(screen, "bottomWelcome");
        QCOMPARE(screen.languageChooser()->parentWidget(), bottom);
        QCOMPARE(screen.eulaWidget()->parentWidget(), bottom);
        QCOMPARE(bottom->layout()->indexOf(screen.languageChooser()), 0);
        QCOMPARE(bottom->layout()->indexOf(screen.eulaWidget()), 1);
        screen.resize(955, 460);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // With the same outer size, the lower part begins 20 pixels from the left for
        // PRODUCT_LINE_SYNC and 55 for PRODUCT_LINE_BACKUP.
        QCOMPARE(bottom->x(), line == qx::branding::IBranding::PRODUCT_LINE_SYNC ? 20 : 55);
    }
}

QX_TEST_CLASS(LanguageChooserTest)
#include "LanguageChooserTest.moc"
