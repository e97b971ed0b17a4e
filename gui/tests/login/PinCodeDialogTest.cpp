// The PIN key pad: every pad deals the twelve symbols once each, pads
// differ, a click emits the key's label once, the form's texts blank the
// keys, and the border lines hide.
#include "support/QxTest.h"

#include "view/login/PinCodeDialog.h"

#include <QFrame>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using qx::view::PinCodeDialog;

namespace {

// The labels in the order of keys(), so two lists are equal only if the same symbols lie in the
// same places.
QStringList labels(const PinCodeDialog& pad)
{
    QStringList out;
    for (const QPushButton* key : pad.keys())
        out << key->text();
    return out;
}

} // namespace

class PinCodeDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void everyPadIsAPermutationAndPadsDiffer();
    void theFormsPlaces();
    void aClickEmitsItsLabelOnce();
    void retranslateBlanksTheKeysUntilDealtAgain();
    void bordersHideAndKeysStay();
};

void PinCodeDialogTest::everyPadIsAPermutationAndPadsDiffer()
{
    // Sorting both sides drops the arrangement but keeps repeats, so a symbol dealt twice or left
    // out makes the lists differ. A set would hide a repeat.
    QStringList sorted = PinCodeDialog::symbols();
    std::sort(sorted.begin(), sorted.end());
    QSet<QString> arrangements;
    for (int i = 0; i < 200; ++i) {
        PinCodeDialog pad(nullptr);
        QStringList dealt = labels(pad);
        // Recorded before the sort below, which destroys the order that tells one pad from
        // another.
        arrangements.insert(dealt.join(' '));
        std::sort(dealt.begin(), dealt.end());
        QCOMPARE(dealt, sorted);
    }
    // 200 draws among 12! arrangements: a repeated seed would give one.
    QVERIFY2(arrangements.size() > 100, qPrintable(QString::number(arrangements.size())));
}

void PinCodeDialogTest::theFormsPlaces()
{
    PinCodeDialog pad(nullptr);
    QCOMPARE(pad.size(), QSize(115, 120));
    QVERIFY(pad.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!pad.isModal());
    const QList<QPushButton*> keys = pad.keys();
    QCOMPARE(keys.size(), 12);
    for (int k = 0; k < keys.size(); ++k) {
        QCOMPARE(keys.at(k)->objectName(), QString("pinButton_%1").arg(k + 1));
        // Three keys to a row: k % 3 is the column and k / 3 the row. Key 5 lies in column 2, row
        // 1, so at x = 10 + 68 = 78 and y = 9 + 26 = 35. The steps of 34 and 26 leave gaps of 4
        // and 2 between keys of 30 by 24.
        QCOMPARE(keys.at(k)->geometry(), QRect(10 + 34 * (k % 3), 9 + 26 * (k / 3), 30, 24));
    }
}

void PinCodeDialogTest::aClickEmitsItsLabelOnce()
{
    PinCodeDialog pad(nullptr);
    QSignalSpy codes(&pad, &PinCodeDialog::signal_pinCode);
    QStringList expected;
    for (QPushButton* key : pad.keys()) {
        QTest::mouseClick(key, Qt::LeftButton);
        expected << key->text();
    }
    QStringList emitted;
    for (const QList<QVariant>& call : codes)
        emitted << call.at(0).toString();
    // The two lists are compared whole, so a click that emits twice, not at all or another key's
    // label fails.
    QCOMPARE(emitted, expected);
}

void PinCodeDialogTest::retranslateBlanksTheKeysUntilDealtAgain()
{
    PinCodeDialog pad(nullptr);
    pad.retranslatePinCode();
    // The vector holds twelve null strings, which compare equal to empty ones. All twelve keys are
    // still there; only their texts are gone.
    QCOMPARE(labels(pad), QStringList(QVector<QString>(12).toList()));
    pad.randomPinCode();
    QStringList dealt = labels(pad);
    std::sort(dealt.begin(), dealt.end());
    QStringList sorted = PinCodeDialog::symbols();
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(dealt, sorted);
}

void PinCodeDialogTest::bordersHideAndKeysStay()
{
    PinCodeDialog pad(nullptr);
    // The pad is shown first, because before that isVisible() is false for every child and the
    // check on the lines would pass without hideLineBorder().
    pad.show();
    const QStringList before = labels(pad);
    pad.hideLineBorder();
    for (const char* name : {"line_1", "line_2", "line_3", "line_4"})
        QVERIFY(!pad.findChild<QFrame*>(name)->isVisible());
    QCOMPARE(labels(pad), before);
    for (const QPushButton* key : pad.keys())
        QVERIFY(key->isVisible());
}

QX_TEST_CLASS(PinCodeDialogTest)
#include "PinCodeDialogTest.moc"
