// The damaged vaults' messages over the fake engine (texts "T(key)"): each
// catalogue damage word has its words, an unknown one the general words,
// the header tells an error from the open vault's warning, and the path of
// an engine refusal is read from its "Path1: " line.
#include "support/QxTest.h"

#include "branding/EditionSupport.h"
#include "controller/DamageMessages.h"
#include "controller/FlowDialogs.h"
#include "core/AppActionController.h"
#include "core/StoreDamage.h"
#include "view/frame/MessageDialog.h"

#include <QDomDocument>
#include <QLabel>
#include <QScopedPointer>
#include <QTest>

using qx::controller::DamageMessages;
using qx::view::QxWindow;

namespace damagemessages {

// The label is found by its object name. A dialog without one gives "(no title)" instead of a null
// access, so two such dialogs would compare equal; the inequality in folderDamageIsAWarning()
// rules that out.
QString titleOf(const qx::view::MessageDialog& message)
{
    const QLabel* title = message.findChild<QLabel*>("titleMessage");
    return title == nullptr ? QString("(no title)") : title->text();
}

// The header of a message of that type.
QString titleOfType(QxWindow::TypeMessage type)
{
    // The text "x" is a filler, as just the header is read. titleOf() returns its own string, so
    // the dialog can be deleted at the return.
    QScopedPointer<qx::view::MessageDialog> made(qx::controller::FlowDialogs::makeMessage(type, "x", false));
    return titleOf(*made);
}

} // namespace damagemessages

// QtTest calls init() before each test function and again before each row of a _data function, so
// the rows don't depend on each other.
class DamageMessagesTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void catalogueDamageInWords_data();
    void catalogueDamageInWords();
    void folderDamageIsAWarning();
    void theDamageOfAnEvent();
    void refusalPath_data();
    void refusalPath();
};

void DamageMessagesTest::init()
{
    edition::make("LOCKVANEBRELLON");
}

void DamageMessagesTest::catalogueDamageInWords_data()
{
    // "damage" is the word put into the StoreDamage, "key" the text key expected in the first
    // paragraph.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("key");
    QTest::newRow("missing") << "missing" << "QT_QJ_DAMAGE_CATALOGUE_MISSING";
    QTest::newRow("empty") << "empty" << "QT_QJ_DAMAGE_CATALOGUE_EMPTY";
    QTest::newRow("tables") << "tables" << "QT_QJ_DAMAGE_CATALOGUE_TABLES";
    QTest::newRow("cut") << "cut" << "QT_QJ_DAMAGE_CATALOGUE_CUT";
    QTest::newRow("unreadable") << "unreadable" << "QT_QJ_DAMAGE_CATALOGUE_UNREADABLE";
    QTest::newRow("key") << "key" << "QT_QJ_DAMAGE_CATALOGUE_KEY";
    // Stands for a word outside the six above: it must fall back to the OTHER key and not leave
    // the paragraph empty.
    QTest::newRow("root, a word without words of its own") << "root" << "QT_QJ_DAMAGE_CATALOGUE_OTHER";
}

void DamageMessagesTest::catalogueDamageInWords()
{
    QFETCH(QString, damage);
    QFETCH(QString, key);
    qx::core::StoreDamage found;
    found.store = "catalogue";
    found.damage = damage;
    found.path = "/k/My Vaults/Travel/database.db";
    QScopedPointer<qx::view::MessageDialog> message(DamageMessages::makeCatalogueMessage(found));
    // Compared with a new dialog of type Error and not with fixed words, so a changed header text
    // doesn't break the test.
    QCOMPARE(damagemessages::titleOf(*message), damagemessages::titleOfType(QxWindow::Error));
    // section() keeps paragraphs 0 and 1: for "missing" that is
    // "T(QT_QJ_DAMAGE_CATALOGUE_MISSING)", a blank line and "T(QT_QJ_DAMAGE_NOT_OPENED)". What
    // follows them, such as the path given above, is not compared.
    QCOMPARE(message->label()->text().section("\n\n", 0, 1),
             "T(" + key + ")\n\nT(QT_QJ_DAMAGE_NOT_OPENED)");
}

void DamageMessagesTest::folderDamageIsAWarning()
{
    qx::core::StoreDamage found;
    found.store = "catalogue";
    found.damage = "folders";
    // A count of 1 goes with the key ending in ONE.
    found.count = 1;
    QScopedPointer<qx::view::MessageDialog> message(DamageMessages::makeFolderMessage(found));
    QCOMPARE(damagemessages::titleOf(*message), damagemessages::titleOfType(QxWindow::Warning));
    QVERIFY(damagemessages::titleOfType(QxWindow::Warning) != damagemessages::titleOfType(QxWindow::Error));
    // No path given: no path paragraph.
    QCOMPARE(message->label()->text(), QString("T(QT_QJ_DAMAGE_FOLDERS_ONE)\n\nT(QT_QJ_DAMAGE_FOLDERS_OPENED)"));
}

void DamageMessagesTest::theDamageOfAnEvent()
{
    QDomDocument document;
    document.setContent(QString("<event type=\"exception\"><exception code=\"79\" store=\"catalogue\" "
                                "damage=\"folders\" path=\"/k/db\" count=\"2\">The catalogue is damaged: 2 folders "
                                "do not reach its root</exception></event>"));
    // The store, damage, path, code and count come from the exception's attributes, the text from
    // its content.
    const qx::core::StoreDamage damage = qx::core::StoreDamage::fromEvent(document.documentElement());
    // The count becomes a string so that the five fields fit one list.
    QCOMPARE(QStringList({damage.store, damage.damage, damage.path, damage.code, QString::number(damage.count)}),
             QStringList({"catalogue", "folders", "/k/db", "79", "2"}));
    QCOMPARE(damage.text, QString("The catalogue is damaged: 2 folders do not reach its root"));
    // An exception without a store, and another event, report no damage.
    document.setContent(QString("<event type=\"exception\"><exception code=\"28\">No space</exception></event>"));
    // The code alone is not enough: without a store attribute the result is null.
    QVERIFY(qx::core::StoreDamage::fromEvent(document.documentElement()).isNull());
    document.setContent(QString("<event type=\"copy_end\"><exception store=\"catalogue\"/></event>"));
    // Here the store is given but the event's type is copy_end, so the store alone is not enough
    // either.
    QVERIFY(qx::core::StoreDamage::fromEvent(document.documentElement()).isNull());
}

void DamageMessagesTest::refusalPath_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("path");
    // The path holds a space and ends with the text, with no line break after it: it must not be
    // cut at the blank.
    QTest::newRow("settings") << "The profile's settings file is damaged\nPath1: /k/My Vaults/a/qxOptions.xml"
                              << "/k/My Vaults/a/qxOptions.xml";
    // With "\r\n" endings the "\r" must not stay on the path, and the Path2 line must not be taken
    // in.
    QTest::newRow("a line after it") << "x\r\nPath1: /k/b\r\nPath2: /c" << "/k/b";
    // A refusal without a "Path1: " line gives an empty path.
    QTest::newRow("none") << "Bad profile name" << "";
}

void DamageMessagesTest::refusalPath()
{
    QFETCH(QString, message);
    QFETCH(QString, path);
    QCOMPARE(DamageMessages::refusalPath(message), path);
}

QX_TEST_CLASS(DamageMessagesTest)
#include "DamageMessagesTest.moc"
