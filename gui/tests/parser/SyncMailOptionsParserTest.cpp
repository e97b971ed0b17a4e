// The readers of a mail controller's answers into the mail options model
// and lists of mail folders.
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "model/SizeEstimatorModel.h"
#include "model/SyncMailOptionsModel.h"
#include "parser/SyncMailOptionsParser.h"

#include <QSignalSpy>
#include <QTest>

using qx::model::MailerFolderItem;
using qx::model::SMOM_changed_t;
using qx::model::SyncMailOptionsModel;
using qx::parser::SyncMailOptionsParser;

namespace {

// Six fixed places, in the order mail, calendar, contact, task, note, post; a kind not chosen
// shows as "-".
QString kindsOf(const SyncMailOptionsModel& m)
{
    return QStringList{m.isMailToSync() ? "mail" : "-",     m.isCalendarToSync() ? "calendar" : "-",
                       m.isContactToSync() ? "contact" : "-", m.isTaskToSync() ? "task" : "-",
                       m.isNoteToSync() ? "note" : "-",     m.isPostToSync() ? "post" : "-"}
        .join(' ');
}

} // namespace

// Each test prepares the new model from init(), passes an answer as text to one static reader and
// checks the model afterwards. How much survives a fault in the XML differs: the lists of sources,
// supported items and folders keep what came before it, while the selected items are all switched
// off. Where a spy is used, it is attached after the preparation and expects one announcement per
// answer.
class SyncMailOptionsParserTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void source_data();
    void source();
    void availableSources_data();
    void availableSources();
    void supportedItems_data();
    void supportedItems();
    void selectedItems_data();
    void selectedItems();
    void owaConfiguration_data();
    void owaConfiguration();
    void folders();

  private:
    QSharedPointer<SyncMailOptionsModel> model_;
};

// The factories are emptied and the test edition is set before the model is built, so that it
// starts from the same state in each test.
void SyncMailOptionsParserTest::init()
{
    qx::core::ActionControllerLazyFactory::reset();
    qx::model::SyncModelLazyFactory::release();
    edition::makeTest();
    model_.reset(new SyncMailOptionsModel);
}

// Runs after each test, even a failed one. The model goes before the factories are emptied, the
// reverse of init().
void SyncMailOptionsParserTest::cleanup()
{
    model_.reset();
    qx::model::SyncModelLazyFactory::release();
    qx::core::ActionControllerLazyFactory::reset();
}

void SyncMailOptionsParserTest::source_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("source");
    // Blanks and line ends around the word are cut off before it is compared.
    QTest::newRow("outlook with blanks") << "<as_xml version=\"1\">  outlook \n</as_xml>" << "outlook";
    QTest::newRow("exchange") << "<as_xml>exchange</as_xml>" << "exchange";
    QTest::newRow("wrapper over two lines") << "<as_xml\n  kind=\"source\">windows_mail</as_xml>" << "windows_mail";
    QTest::newRow("outlook express") << "<as_xml>outlook_express</as_xml>" << "outlook_express";
    // A source outside the known words is not passed on; the selection becomes empty, as it does
    // for "Outlook" with a capital letter.
    QTest::newRow("another word") << "<as_xml>thunderbird</as_xml>" << "";
    QTest::newRow("letter case counts") << "<as_xml>Outlook</as_xml>" << "";
    QTest::newRow("empty") << "" << "";
}

void SyncMailOptionsParserTest::source()
{
    QFETCH(QString, answer);
    QFETCH(QString, source);
    // A selection made beforehand shows that an unusable answer clears it and does not just leave
    // it.
    model_->setSelectedSource("exchange");
    QSignalSpy updated(model_.data(), &SyncMailOptionsModel::signal_modelUpdated);
    SyncMailOptionsParser::parseGetSource(model_.data(), answer);
    QCOMPARE(model_->getSelectedSource(), source);
    // One batch: one announcement.
    QCOMPARE(updated.count(), 1);
    // The first argument of the signal names what changed; the batch reports everything at once.
    // The row that reads "exchange" over "exchange" is announced as well.
    QCOMPARE(updated.at(0).at(0).value<SMOM_changed_t>(), qx::model::SMOM_ALL);
}

void SyncMailOptionsParserTest::availableSources_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("sources");
    // The empty first entry is there in each row, even when no source is available; sources
    // answered with false are left out.
    QTest::newRow("only outlook") << "<as_xml><outlook_express>false</outlook_express><outlook>true</outlook>"
                                     "<windows_mail>false</windows_mail></as_xml>"
                                  << QStringList({"", "outlook"});
    QTest::newRow("in the answer's order") << "<as_xml><windows_mail>true</windows_mail><outlook>true</outlook>"
                                              "</as_xml>"
                                           << QStringList({"", "windows_mail", "outlook"});
    QTest::newRow("none") << "<as_xml/>" << QStringList({""});
    // The outlook element was complete before the text broke off and is kept; exchange was not
    // closed and is dropped.
    QTest::newRow("up to the fault") << "<as_xml><outlook>true</outlook><exchange>true</exch"
                                     << QStringList({"", "outlook"});
}

void SyncMailOptionsParserTest::availableSources()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, sources);
    // The stale entry appears in none of the expected lists: the reader starts the list anew.
    model_->addAvailableSource("stale");
    SyncMailOptionsParser::parseGetAvailableSources(model_.data(), answer);
    QCOMPARE(model_->getAvailableSource(), sources);
}

void SyncMailOptionsParserTest::supportedItems_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("kinds");
    // Each kind is one bit: mail 2, contact 4, note 32, calendar 64, task 128, post 16384. Mail
    // and post together give 16386.
    QTest::newRow("mail and post") << "<as_xml><mail>true</mail><contact>false</contact><post>true</post></as_xml>"
                                   << 16386;
    QTest::newRow("every kind") << "<as_xml><mail>true</mail><contact>true</contact><calendar>true</calendar>"
                                   "<task>true</task><note>true</note><post>true</post></as_xml>"
                                << 2 + 4 + 64 + 128 + 32 + 16384;
    // "TRUE" does not count as true, so a known kind written that way adds nothing either.
    QTest::newRow("unknown names add nothing") << "<as_xml><journal>true</journal><mail>TRUE</mail></as_xml>" << 0;
    // Task was complete before the fault and gives 128; the note with the broken tag adds nothing.
    QTest::newRow("up to the fault") << "<as_xml><task>true</task><note>tr<b></note>" << 128;
}

void SyncMailOptionsParserTest::supportedItems()
{
    QFETCH(QString, answer);
    QFETCH(int, kinds);
    SyncMailOptionsParser::parseGetSupportedItems(model_.data(), answer);
    // Puts the model's six answers back together with the same bits, so one number covers each
    // kind, including those that must be off.
    const int found = (model_->isMailSupported() ? 2 : 0) | (model_->isContactSupported() ? 4 : 0) |
                      (model_->isCalendarSupported() ? 64 : 0) | (model_->isTaskSupported() ? 128 : 0) |
                      (model_->isNoteSupported() ? 32 : 0) | (model_->isPostSupported() ? 16384 : 0);
    QCOMPARE(found, kinds);
}

void SyncMailOptionsParserTest::selectedItems_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("kinds");
    // Calendar is answered with false and task is not mentioned; both end up switched off.
    QTest::newRow("some chosen") << "<as_xml><mail>true</mail><calendar>false</calendar><note>true</note>"
                                    "<post>true</post></as_xml>"
                                 << "mail - - - note post";
    QTest::newRow("without as_xml") << "<other><mail>true</mail></other>" << "- - - - - -";
    // The mail element is complete, yet it is not chosen: here a text that fails to parse counts
    // for nothing.
    QTest::newRow("not XML") << "<as_xml><mail>true</mail>" << "- - - - - -";
}

void SyncMailOptionsParserTest::selectedItems()
{
    QFETCH(QString, answer);
    QFETCH(QString, kinds);
    // Every kind supported but the contacts, every one chosen before.
    model_->setSupportedItems(2 + 64 + 128 + 32 + 16384);
    for (unsigned long kind : {2ul, 4ul, 32ul, 64ul, 128ul, 16384ul})
        model_->syncItemType(kind, true);
    QSignalSpy updated(model_.data(), &SyncMailOptionsModel::signal_modelUpdated);
    SyncMailOptionsParser::parseGetSelectedItems(model_.data(), answer);
    QCOMPARE(kindsOf(*model_), kinds);
    // Up to six kinds change, but listeners are told once.
    QCOMPARE(updated.count(), 1);
}

void SyncMailOptionsParserTest::owaConfiguration_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("settings"); // mail|server|login|password|port
    // The second exchange element is ignored: the port stays 443 and does not become 1.
    QTest::newRow("read") << "<as_xml><exchange port=\"443\" passwd=\"pw\" login=\"me\" url=\"https://owa.example\" "
                             "email=\"me@example.org\"/><exchange port=\"1\"/></as_xml>"
                          << "me@example.org|https://owa.example|me|pw|443";
    // The exchange element may be the root itself. Missing attributes overwrite the old settings
    // with empty text, and a port that is not a number becomes 0.
    QTest::newRow("port not a number") << "<exchange port=\"https\" login=\"me\"/>" << "||me||0";
    // Without an exchange element the old settings are kept, unlike the case of missing attributes
    // above.
    QTest::newRow("no exchange element") << "<as_xml><outlook/></as_xml>" << "old@example.org|old|old|old|25";
}

void SyncMailOptionsParserTest::owaConfiguration()
{
    QFETCH(QString, answer);
    QFETCH(QString, settings);
    // The old settings go in before the spy, so their own announcement is not counted.
    model_->setOWAConfig("old@example.org", "old", "old", "old", 25);
    QSignalSpy updated(model_.data(), &SyncMailOptionsModel::signal_modelUpdated);
    SyncMailOptionsParser::parseOWAConfiguration(model_.data(), answer);
    QCOMPARE(QStringList({model_->getOWAMail(), model_->getOWAServer(), model_->getOWALogin(), model_->getOWAPass(),
                          QString::number(model_->getOWAPort())})
                 .join('|'),
             settings);
    // One announcement comes even for the answer that changes nothing.
    QCOMPARE(updated.count(), 1);
}

// The reader appends each child element whose itemtype is ITEM_FOLDER; the letter with id 2 is
// passed over.
void SyncMailOptionsParserTest::folders()
{
    QList<MailerFolderItem> folders;
    // An entry already in the list has to stay, in first place.
    folders << MailerFolderItem{"kept", "", "Kept", ""};
    SyncMailOptionsParser::parseFolders(
        folders, "<as_xml><child itemtype=\"ITEM_FOLDER\" id=\"1\" idParent=\"0\" name=\"Inbox\" childType=\"mail\"/>"
                 "<child itemtype=\"ITEM_MAIL\" id=\"2\" idParent=\"1\" name=\"A letter\"/>"
                 "<folder><child itemtype=\"ITEM_FOLDER\" id=\"3\"/></folder>"
                 "<child itemtype=\"ITEM_FOLDER\" id=\"4\" name=\"Cut");
    QStringList seen;
    for (const MailerFolderItem& f : folders)
        seen << QStringList{f.id, f.parentId, f.name, f.childType}.join('|');
    // Folder 3 is found inside another element, but its parent stays empty, because the parent is
    // taken from idParent and not from the nesting. Folder 4 is cut off within its tag and never
    // appears, while those before it are kept.
    QCOMPARE(seen, QStringList({"kept||Kept|", "1|0|Inbox|mail", "3|||"}));
}

QX_TEST_CLASS(SyncMailOptionsParserTest)
#include "SyncMailOptionsParserTest.moc"
