// The restore selection (ids once each, in the order last added) and the
// lost-and-found card.
#include "support/QxTest.h"

#include "model/LostAndFoundModel.h"
#include "model/RestoreModel.h"

#include <QTest>

using qx::model::LostAndFoundModel;
using qx::model::RestoreModel;

namespace {

// Walks up from index 0 until getItemAt() answers an empty string, which is what the model gives
// past the last id. An empty id in the selection would therefore cut the list short.
QStringList idsOf(const RestoreModel& model)
{
    QStringList ids;
    for (int i = 0; !model.getItemAt(i).isEmpty(); ++i)
        ids << model.getItemAt(i);
    return ids;
}

} // namespace

class RestoreModelTest : public QObject {
    Q_OBJECT

  private slots:
    void aNewSelectionIsEmpty();
    void idsAreKeptOnceInTheOrderLastAdded();
    void cards();
};

void RestoreModelTest::aNewSelectionIsEmpty()
{
    RestoreModel model;
    QCOMPARE(model.getPath(), QString());
    QCOMPARE(model.getTargets(), QString());
    QCOMPARE(model.getItemAt(0), QString());
    QCOMPARE(model.getItemAt(-1), QString());
    model.setPath("/home/ann/restored");
    model.setTargets("<targets><target include=\"true\">SPFS:/A/</target></targets>");
    QCOMPARE(model.getPath(), QString("/home/ann/restored"));
    QCOMPARE(model.getTargets(), QString("<targets><target include=\"true\">SPFS:/A/</target></targets>"));
}

void RestoreModelTest::idsAreKeptOnceInTheOrderLastAdded()
{
    RestoreModel model;
    model.addItemId("SPFS:/A");
    model.addItemId("SPFS:/B");
    model.addItemId("SPFS:/C");
    // A repeated id moves to the end instead of staying in place: A, B, C plus A again gives B, C,
    // A, still three entries, so index 3 is empty.
    model.addItemId("SPFS:/A");
    QCOMPARE(idsOf(model), QStringList({"SPFS:/B", "SPFS:/C", "SPFS:/A"}));
    QCOMPARE(model.getItemAt(3), QString());
    QCOMPARE(model.getItemAt(-1), QString());

    model.removeItemId("SPFS:/nothing");
    QCOMPARE(idsOf(model), QStringList({"SPFS:/B", "SPFS:/C", "SPFS:/A"}));
    model.removeItemId("SPFS:/C");
    QCOMPARE(idsOf(model), QStringList({"SPFS:/B", "SPFS:/A"}));
    model.clearItemId();
    QCOMPARE(model.getItemAt(0), QString());
}

void RestoreModelTest::cards()
{
    // Member pointers let the same loops drive all ten fields. A new field needs its setter here
    // and its getter in the sum below, in the same position.
    typedef void (LostAndFoundModel::*Setter)(const QString&);
    const Setter setters[] = {&LostAndFoundModel::setFirstName,    &LostAndFoundModel::setLastName,
                              &LostAndFoundModel::setStreet,       &LostAndFoundModel::setZipCode,
                              &LostAndFoundModel::setCity,         &LostAndFoundModel::setEmail,
                              &LostAndFoundModel::setPhoneNumbers, &LostAndFoundModel::setState,
                              &LostAndFoundModel::setCountry,      &LostAndFoundModel::setReward};
    LostAndFoundModel card;
    QSharedPointer<LostAndFoundModel> same(new LostAndFoundModel);
    // Two separate objects with equal fields match, so the comparison goes by content and not by
    // address.
    QVERIFY(card == same);
    // A null pointer equals no card, not even one with nothing filled in.
    QVERIFY(!(card == QSharedPointer<LostAndFoundModel>()));
    int n = 0;
    for (Setter set : setters) {
        (card.*set)(QString::number(++n));
        (same.data()->*set)(QString::number(n));
    }
    QVERIFY(card == same);
    // The setters wrote 1 to 10 in this order, so a setter or getter that touches a neighbour's
    // field breaks the digit sequence.
    QCOMPARE(card.getFirstName() + card.getLastName() + card.getStreet() + card.getZipCode() +
                 card.getCity() + card.getEmail() + card.getPhoneNumbers() + card.getState() +
                 card.getCountry() + card.getReward(),
             QString("12345678910"));
    // Each field counts, the reward too.
    for (Setter set : setters) {
        // A fresh copy each turn leaves exactly one field different. With a shared copy, earlier
        // changes would hide a field that the comparison skips.
        QSharedPointer<LostAndFoundModel> other(new LostAndFoundModel(*same));
        (other.data()->*set)("changed");
        QVERIFY(!(card == other));
    }
}

QX_TEST_CLASS(RestoreModelTest)
#include "RestoreModelTest.moc"
