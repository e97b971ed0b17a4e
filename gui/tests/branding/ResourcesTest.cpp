// The style sheets and images the editions name. With a bundle registered in
// place of the program's style sheets, where every sheet holds its own file
// name, each edition's sheet shows which sheets it joins, in which order;
// without them it is empty. The shipped sheets parse, and every image path
// of the defaults, of the vault family and of the shipped sheets resolves,
// written with or without a slash after the colon.
#include "support/QxTest.h"

#include "EditionSupport.h"
#include "branding/AbstractBranding.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

using qx::branding::AbstractBranding;
using qx::branding::IBranding;

// Q_INIT_RESOURCE and Q_CLEANUP_RESOURCE name functions of the global
// namespace.
static void useTestSheets()
{
    // The shipped bundle goes out before the test bundle comes in, so that just one of them
    // answers for the sheets at a time.
    Q_CLEANUP_RESOURCE(styleSheets_Vault);
    Q_INIT_RESOURCE(editionSheets);
}

static void useShippedSheets()
{
    // The reverse of useTestSheets(). A test that switched bundles has to end in this state,
    // because the later tests read the shipped sheets.
    Q_CLEANUP_RESOURCE(editionSheets);
    Q_INIT_RESOURCE(styleSheets_Vault);
}

static void useNoSheets()
{
    // Removes the shipped bundle alone, so it has to be called while the test bundle is not
    // registered. The caller puts the shipped bundle back itself.
    Q_CLEANUP_RESOURCE(styleSheets_Vault);
}

namespace {

const char* const kAllLines[] = {"MORVANEONLINE",
                                 "BRELLON",
                                 "FERROW",
                                 "FERROWMUSIC",
                                 "FERROWPHOTO",
                                 "FERROWOFFICE",
                                 "OSTRIK",
                                 "LANTHORN",
                                 "LANTHORN2",
                                 "LOCKVANEBRELLON",
                                 "LOCKVANEMORVANE",
                                 "ORBELI",
                                 "BRELLONIMAGE",
                                 "QUOM",
                                 "NIMRA",
                                 "QUILLET",
                                 "HEXMOORONLINE",
                                 "HEXMOORONLINEMOBILE",
                                 "LOCKVANEBRELLONLOCAL",
                                 "ORBELIONLINE",
                                 "ENCRYPTIONAPPLICATION",
                                 "NIMRAONLINE",
                                 "TARKO",
                                 "ORBELIONLINENOCREATE",
                                 "ORBELIONLINESTORAGENOCREATE"};

// The lines whose images must all resolve; see everyImagePathResolves().
const char* const kVaultLines[] = {"LOCKVANEBRELLON", "LOCKVANEMORVANE", "LOCKVANEBRELLONLOCAL",
                                   "ENCRYPTIONAPPLICATION"};

// The text of the test bundle's sheets, by short name ("Backup_v3").
QString sheets(const QString& names)
{
    QString text;
    // Empty parts are skipped, so the space at the end of the shared prefixes does no harm when a
    // row adds nothing to them, as LOCKVANEMORVANE does.
    for (const QString& name : names.split(' ', Qt::SkipEmptyParts))
        text += "StyleSheet_" + name + ".css\n";
    return text;
}

// ":/res/a.png" becomes ":res/a.png"; a path already without the slash comes back unchanged. The
// parameter is a copy because remove() works in place.
QString withoutSlash(QString path)
{
    return path.startsWith(":/") ? path.remove(1, 1) : path;
}

// ":res/a.png" becomes ":/res/a.png". The path must begin with a colon, since the slash is put in
// after the first character whatever that is.
QString withSlash(QString path)
{
    return path.startsWith(":/") ? path : path.insert(1, '/');
}

// Why the resource does not resolve, or the empty text.
QString unresolved(const QString& path)
{
    // The trailing slash decides what is expected. With it the path must be a folder that holds
    // something; without it the path must load as an image, so a folder named without its slash
    // counts as a failure.
    if (path.endsWith('/')) {
        const QDir folder(path);
        return folder.exists() && !folder.entryList().isEmpty() ? QString() : path + " is no folder";
    }
    return QImage(path).isNull() ? path + " is no image" : QString();
}

// Global to the file because a Qt message handler is a plain function and cannot carry state of
// its own.
QStringList s_warnings;

void catchWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Keeps warnings and anything graver. While this handler is installed nothing is printed, so
    // it should stay in place only briefly.
    if (type != QtDebugMsg && type != QtInfoMsg)
        s_warnings << message;
}

} // namespace

class ResourcesTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { qx::fake::reset(); }

    void eachEditionJoinsItsSheetsInOrder_data();
    void eachEditionJoinsItsSheetsInOrder();
    void missingSheetsGiveNothing();
    void sheetsAreReadAsLatin1();
    void theShippedSheetsParseAndAreAscii();
    void everyImagePathResolves();
};

void ResourcesTest::eachEditionJoinsItsSheetsInOrder_data()
{
    QTest::addColumn<QString>("names");
    // The prefixes hold the sheets common to a family. Order matters: between rules of equal
    // weight a style sheet lets the later one win, so an edition's own sheet must come after the
    // shared ones to override them.
    const QString backup = "Common CommonMac Backup_v3 Backup_Mac_v3 Backup_Orbeli ";
    const QString vault = "Common CommonMac Lockvane Lockvane_Mac ";
    const QString online = "Common CommonMac TrvOnlineBackup TrvOnlineBackup_Mac ";
    QTest::newRow("MORVANEONLINE") << backup + "Backup_Morvane";
    QTest::newRow("BRELLON") << backup + "Backup_Brellon";
    QTest::newRow("FERROW") << backup + "Backup_Ferrow";
    QTest::newRow("FERROWMUSIC") << backup + "Backup_Ferrow";
    QTest::newRow("FERROWPHOTO") << backup + "Backup_Ferrow";
    QTest::newRow("FERROWOFFICE") << backup + "Backup_Ferrow";
    QTest::newRow("OSTRIK") << backup + "Backup_Ostrik";
    QTest::newRow("LANTHORN") << backup + "Backup_Morvane";
    QTest::newRow("LANTHORN2") << backup + "Backup_Morvane";
    QTest::newRow("LOCKVANEBRELLON") << vault + "Lockvane_Brellon";
    QTest::newRow("LOCKVANEMORVANE") << vault;
    QTest::newRow("ORBELI") << backup + "Backup_Orbeli_2";
    // Two sheets of its own, with the Snapwell one last so that it can override the Brellon one.
    QTest::newRow("BRELLONIMAGE") << backup + "Backup_Brellon Backup_BrellonSnapwell";
    QTest::newRow("QUOM") << backup + "Backup_Quom";
    QTest::newRow("NIMRA") << backup + "Backup_Nimra";
    QTest::newRow("QUILLET") << backup + "Backup_Quillet";
    QTest::newRow("HEXMOORONLINE") << online + "TrvOnlineBackup_Hexmoor";
    QTest::newRow("HEXMOORONLINEMOBILE") << online + "TrvOnlineBackup_Hexmoor TrvOnlineBackup_HexmoorMobile";
    QTest::newRow("LOCKVANEBRELLONLOCAL") << vault + "Lockvane_Brellon";
    QTest::newRow("ORBELIONLINE") << online;
    QTest::newRow("ENCRYPTIONAPPLICATION") << vault + "Lockvane_EncryptionApplication";
    QTest::newRow("NIMRAONLINE") << online + "TrvOnlineBackup_Nimra";
    QTest::newRow("TARKO") << online + "TrvOnlineBackup_Tarko";
    QTest::newRow("ORBELIONLINENOCREATE") << online + "TrvOnlineBackup_Orbeli_noCreate";
    QTest::newRow("ORBELIONLINESTORAGENOCREATE") << online + "TrvOnlineBackup_Orbeli_noCreate";
}

void ResourcesTest::eachEditionJoinsItsSheetsInOrder()
{
    QFETCH(QString, names);
    const QSharedPointer<IBranding> made = edition::make(QTest::currentDataTag());
    useTestSheets();
    // The sheet is fetched while the test bundle is registered but compared after the shipped one
    // is back: a failing QCOMPARE leaves the function at once and would otherwise leave the test
    // bundle in place for the next tests.
    const QString sheet = made->getStyleSheet();
    useShippedSheets();
    QCOMPARE(sheet, sheets(names));
}

void ResourcesTest::missingSheetsGiveNothing()
{
    // Built at each call: the same edition answers what the resources hold
    // now.
    const QSharedPointer<IBranding> made = edition::make("HEXMOORONLINEMOBILE");
    useTestSheets();
    QVERIFY(made->getStyleSheet().endsWith(sheets("TrvOnlineBackup_Hexmoor TrvOnlineBackup_HexmoorMobile")));
    useShippedSheets();
    // The shipped build carries the common sheets only, of this edition's.
    QCOMPARE(made->getStyleSheet(), AbstractBranding().getStyleSheet());
    // Without this check the comparison above would also pass if both sheets were empty.
    QVERIFY(!made->getStyleSheet().isEmpty());
    useNoSheets();
    // Offending lines are collected and not checked inside the loop, so that the shipped bundle is
    // registered again before a check can leave the function. The failure then names all of them,
    // too.
    QStringList empty;
    for (const char* line : kAllLines) {
        if (!edition::make(line)->getStyleSheet().isEmpty())
            empty << line;
    }
    Q_INIT_RESOURCE(styleSheets_Vault);
    QCOMPARE(empty, QStringList());
    // A file that does not exist gives an empty text, even with the shipped bundle registered.
    QCOMPARE(AbstractBranding::loadCssFile(":/res/StyleSheet/none.css"), QString());
}

void ResourcesTest::sheetsAreReadAsLatin1()
{
    useTestSheets();
    const QString withSlashText = AbstractBranding::loadCssFile(":/res/StyleSheet/latin1.css");
    const QString withoutSlashText = AbstractBranding::loadCssFile(":res/StyleSheet/latin1.css");
    useShippedSheets();
    // The expected text holds U+00E9 and U+00FF, written here as the UTF-8 bytes C3 A9 and C3 BF.
    // Latin-1 gives them from the single bytes E9 and FF, which read as UTF-8 would not be valid.
    QCOMPARE(withSlashText, QString::fromUtf8("/* caf\xC3\xA9 \xC3\xBF */\n"));
    QCOMPARE(withoutSlashText, withSlashText);
}

void ResourcesTest::theShippedSheetsParseAndAreAscii()
{
    const QStringList files = QDir(":/res/StyleSheet").entryList(QDir::Files);
    // Keeps the loop from passing on an empty folder. A sheet added to or removed from the shipped
    // bundle changes this number.
    QCOMPARE(files.size(), 6);
    for (const QString& file : files) {
        QFile sheet(":/res/StyleSheet/" + file);
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        const QByteArray bytes = sheet.readAll();
        // The cast below matters where char is signed: a byte such as E9 would be negative there
        // and slip through the comparison with 0x80.
        for (char c : bytes)
            QVERIFY2(static_cast<unsigned char>(c) < 0x80, qPrintable(file));
    }
    // Qt warns about a sheet it cannot parse when a widget is polished with
    // it.
    for (const char* line : kAllLines) {
        // The form stands on the stack and the layout makes the widgets its children, so they go
        // away with it at the end of each round.
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(new QLabel("text"));
        layout->addWidget(new QPushButton("button"));
        auto* table = new QTableWidget(30, 3);
        layout->addWidget(table);
        layout->addWidget(new QMenu("menu"));
        s_warnings.clear();
        // Installed as late as possible and removed before the check below, which leaves the
        // function on failure and would otherwise leave the handler active.
        const QtMessageHandler previous = qInstallMessageHandler(catchWarnings);
        form.setStyleSheet(edition::make(line)->getStyleSheet());
        // The form is never shown, so the polishing that showing it would bring about is asked for
        // explicitly, down to the table's scroll bar.
        form.ensurePolished();
        for (QWidget* child : form.findChildren<QWidget*>())
            child->ensurePolished();
        table->verticalScrollBar()->ensurePolished();
        qInstallMessageHandler(previous);
        QVERIFY2(s_warnings.isEmpty(), qPrintable(QString(line) + ": " + s_warnings.join(" / ")));
    }
}

void ResourcesTest::everyImagePathResolves()
{
    QStringList paths;
    const auto addImages = [&paths](IBranding& edition) {
        // Icons and splash screens are single paths, the animated tray icon is a list of them, and
        // the resource paths are folders; unresolved() tells the kinds apart by the trailing
        // slash.
        paths << edition.getSysTrayIcon() << edition.getAnimatedSysTrayIcon()
              << edition.getSysTrayIconNormal() << edition.getSysTrayIconNoProfile()
              << edition.getSplashScreen() << edition.getPleaseWait() << edition.getBackupManagerIcon(true)
              << edition.getBackupManagerIcon(false) << edition.getResourcePath()
              << edition.getVaultResourcePath();
    };
    AbstractBranding defaults;
    addImages(defaults);
    // The frames are bare names such as "upload-1.png" and resolve only with their folder in
    // front.
    for (const QString& frame : defaults.getAnimatedUploader())
        paths << defaults.getVaultResourcePath() + frame;
    for (const char* line : kVaultLines)
        addImages(*edition::make(line));
    // Outside the defaults and the vault family, this tray icon is the one edition image checked
    // here.
    paths << edition::make("QUOM")->getSysTrayIcon();
    // The images the shipped sheets place.
    const QRegularExpression url("url\\(([^)]+)\\)");
    for (const QString& file : QDir(":/res/StyleSheet").entryList(QDir::Files)) {
        const QString text = AbstractBranding::loadCssFile(":/res/StyleSheet/" + file);
        // The capture is whatever stands between the parentheses: "url(:/res/a.png)" gives
        // ":/res/a.png".
        for (auto it = url.globalMatch(text); it.hasNext();)
            paths << it.next().captured(1);
    }
    paths.removeDuplicates();
    // Guards against a collection that came out nearly empty, which would let the loop below pass
    // without testing much.
    QVERIFY(paths.size() > 25);
    QStringList failures;
    for (const QString& path : paths) {
        // Both spellings are tried for every path, whichever one the edition or sheet used.
        // Failures are collected so that one run reports all of them.
        for (const QString& form : {withSlash(path), withoutSlash(path)}) {
            const QString why = unresolved(form);
            if (!why.isEmpty())
                failures << why;
        }
    }
    QCOMPARE(failures, QStringList());
}

QX_TEST_CLASS(ResourcesTest)
#include "ResourcesTest.moc"
