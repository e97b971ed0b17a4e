// The vault's question on taken names over the fake engine (texts "T(key)"),
// offscreen: its buttons and what each answers, a close refusing, and the
// box "for all" under the message, kept there when the texts are set again.
#include "support/QxTest.h"

#include "branding/EditionSupport.h"
#include "core/ActionControllerLazyFactory.h"
#include "fakeengine/FakeEngine.h"
#include "support/ChildWidget.h"
#include "view/vault/ClashQuestion.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using qx::test::child;
using qx::view::ClashQuestion;

// Each test builds its own question, sets up the click before exec() blocks, and compares the
// number exec() returns with the ClashQuestion enum. The children are found by object name, so
// these tests depend on the names okButton, noButton and rejectButton.
class ClashQuestionTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void answers_data();
    void answers();
    void theBoxForAllStaysUnderTheMessage();
};

// QtTest calls this before each test function and again before each row of answers(), so no row
// sees engine or factory state left by the one before.
void ClashQuestionTest::init()
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    edition::make("LOCKVANEBRELLON");
}

void ClashQuestionTest::answers_data()
{
    QTest::addColumn<QString>("pressed");
    // The enum travels as int because exec() returns int, and QFETCH must name the same type as
    // the column.
    QTest::addColumn<int>("answer");
    QTest::newRow("the default") << "okButton" << int(ClashQuestion::Replace);
    QTest::newRow("keep both") << "noButton" << int(ClashQuestion::KeepBoth);
    QTest::newRow("the refusal") << "rejectButton" << int(ClashQuestion::Refuse);
    // This is not an object name: answers() tests for it before looking up a child, and calls
    // close() instead.
    QTest::newRow("a close") << "close" << int(ClashQuestion::Refuse);
}

void ClashQuestionTest::answers()
{
    QFETCH(QString, pressed);
    QFETCH(int, answer);
    ClashQuestion question("a message", "QT_QJ_CLASH_MERGE", "QT_QJ_CLASH_SKIP", false);
    QCOMPARE(question.label()->text(), QString("a message"));
    QCOMPARE(child<QPushButton>(question, "okButton")->text(), QString("T(QT_QJ_CLASH_MERGE)"));
    // This key is not among the constructor's arguments: the question supplies it itself, while
    // the other two button texts come from the caller.
    QCOMPARE(child<QPushButton>(question, "noButton")->text(), QString("T(QT_QJ_CLASH_KEEP_BOTH)"));
    QCOMPARE(child<QPushButton>(question, "rejectButton")->text(), QString("T(QT_QJ_CLASH_SKIP)"));
    // With false as the last argument there is no box, and isForAll() must still answer false
    // rather than need one.
    QVERIFY(question.forAll() == nullptr);
    QVERIFY(!question.isForAll());
    // Has to be queued before exec(), which blocks; the timer fires once the dialog's own loop
    // runs. The captures by reference hold because exec() returns before these locals go.
    QTimer::singleShot(0, &question, [&] {
        if (pressed == "close")
            question.close();
        else
            child<QPushButton>(question, qPrintable(pressed))->click();
    });
    QCOMPARE(question.exec(), answer);
}

void ClashQuestionTest::theBoxForAllStaysUnderTheMessage()
{
    ClashQuestion question("a message", "QT_QJ_CLASH_REPLACE", "QT_QJ_CLASH_SKIP", true);
    QCheckBox* box = question.forAll();
    QVERIFY(box != nullptr);
    QCOMPARE(box->text(), QString("T(QT_QJ_CLASH_FOR_ALL)"));
    // The first round sees the question as constructed, the second sees it after slot_localize has
    // run once.
    for (int round = 0; round < 2; ++round) {
        question.show();
        QCOMPARE(question.label()->parentWidget(), box->parentWidget());
        QCOMPARE(question.widget().data(), box->parentWidget());
        QVERIFY(question.label()->isVisible() && box->isVisible());
        QCoreApplication::processEvents();
        // Both geometries are relative to the same parent, as checked above. QRect::bottom() is
        // the last row inside: a label at top 0 with height 20 ends at 19, so a box starting at 20
        // passes.
        QVERIFY2(question.label()->geometry().bottom() < box->geometry().top(),
                 qPrintable(QString("text to %1, box from %2")
                                .arg(question.label()->geometry().bottom())
                                .arg(box->geometry().top())));
        QCOMPARE(question.label()->text(), QString("a message"));
        question.hide();
        // The texts set again.
        QMetaObject::invokeMethod(&question, "slot_localize");
    }
    // Ticked before exec() and read after it has returned, so the tick must outlast the closing
    // and leave the answer KeepBoth.
    box->setChecked(true);
    QTimer::singleShot(0, &question, [&] { child<QPushButton>(question, "noButton")->click(); });
    QCOMPARE(question.exec(), int(ClashQuestion::KeepBoth));
    QVERIFY(question.isForAll());
}

QX_TEST_CLASS(ClashQuestionTest)
#include "ClashQuestionTest.moc"
