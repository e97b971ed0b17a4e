// The proxy settings dialog over the fake engine, with a settings file of
// its own: it opens on the stored setting, OK stays off for a manual proxy
// without host or with a bad port, OK logs out, tells the engine and stores
// the setting (round trip through the file), Cancel changes nothing.
#include "online/OnlineTestSupport.h"
#include "settings/SettingsSupport.h"
#include "support/ChildWidget.h"
#include "support/QxTest.h"

#include "core/DesktopSettings.h"
#include "view/online/ProxySettingsWidget.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

using qx::core::DesktopSettings;
using qx::core::Proxy;
using qx::test::child;
using qx::view::ProxySettingsWidget;

namespace {

// The choice checked, the fields and whether they are enabled, OK.
QString look(const ProxySettingsWidget& dialog)
{
    // Stays "none" when no radio button is checked, so a dialog without a choice shows up in the
    // comparison.
    QString choice = "none";
    for (const char* name : {"no_proxy_radio", "auto_detect_proxy_radio", "manual_proxy_radio"})
        if (child<QRadioButton>(dialog, name)->isChecked())
            choice = name;
    const QLineEdit* host = child<QLineEdit>(dialog, "address_edit");
    const QLineEdit* port = child<QLineEdit>(dialog, "port_edit");
    // Gives for example "manual_proxy_radio [proxy.example:3128] ok". " off" appears as soon as
    // one of the two fields is disabled, so its absence means that both can be edited.
    return QString("%1 [%2:%3]%4 %5")
        .arg(choice, host->text(), port->text())
        .arg(host->isEnabled() && port->isEnabled() ? "" : " off")
        .arg(child<QPushButton>(dialog, "okButton")->isEnabled() ? "ok" : "no-ok");
}

QString stored()
{
    // Reads through DesktopSettings, not the dialog, for example "use manual gate.example:8080
    // user= pwd=". The port has an arg() call of its own because the form with several arguments
    // takes strings only.
    const Proxy p = DesktopSettings::getProxy();
    return QString("%1 %2 %3:%4 user=%5 pwd=%6")
        .arg(p.useProxy ? "use" : "direct", p.automatic ? "auto" : "manual", p.host)
        .arg(p.port)
        .arg(p.user, p.password);
}

// Types key by key, so that the field's own input handling, a validator included, sees each
// character; setText() would go past it. A disabled field drops the keys, though clear() still
// empties it.
void type(ProxySettingsWidget& dialog, const char* field, const QString& text)
{
    QLineEdit* edit = child<QLineEdit>(dialog, field);
    edit->clear();
    QTest::keyClicks(edit, text);
}

} // namespace

// Each test gets a settings directory, a credential store and a reset account controller of its
// own, so what one test stores is not there for the next. The dialogs are built in the tests,
// after the setting they have to open on.
class ProxySettingsWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void opensOnTheStoredSetting_data();
    void opensOnTheStoredSetting();
    void okNeedsAHostAndAPort_data();
    void okNeedsAHostAndAPort();
    void okLogsOutTellsTheEngineAndStores_data();
    void okLogsOutTellsTheEngineAndStores();
    void cancelChangesNothing();
    void texts();

  private:
    // Created in init() and deleted in cleanup(); the directory on disk goes with the object.
    QTemporaryDir* m_install = nullptr;
    // Handed to DesktopSettings in init(); cleanup() replaces it there with a null pointer.
    QSharedPointer<qx::test::MemoryCredentialStore> m_store;
};

void ProxySettingsWidgetTest::init()
{
    m_install = new QTemporaryDir;
    QVERIFY(m_install->isValid());
    settings::useEdition("LOCKVANEBRELLON", "BACKUP", m_install->path());
    onlinetest::answerTexts();
    m_store.reset(new qx::test::MemoryCredentialStore);
    DesktopSettings::setCredentialStore(m_store);
    qx::controller::OnlineBackupController::getInstance()->resetForTesting();
    // Last, so that calls made while setting up do not appear in what a test reads with callsOf().
    qx::fake::clearCalls();
}

void ProxySettingsWidgetTest::cleanup()
{
    // The directory is deleted at the very end, after the controllers and the settings that worked
    // with it have been reset.
    onlinetest::finish();
    DesktopSettings::resetForTesting();
    DesktopSettings::setCredentialStore(QSharedPointer<qx::core::ICredentialStore>());
    delete m_install;
}

void ProxySettingsWidgetTest::opensOnTheStoredSetting_data()
{
    QTest::addColumn<bool>("store");
    QTest::addColumn<bool>("use");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QString>("expected");
    // With "store" false the next two columns are not used. The dialog then falls back to
    // detecting the proxy, the same look as a stored system proxy.
    QTest::newRow("nothing stored") << false << false << false << "auto_detect_proxy_radio [:] off ok";
    // The test stores proxy.example and 3128 in this row too, yet the fields are empty: host and
    // port are shown for a manual proxy only.
    QTest::newRow("direct") << true << false << false << "no_proxy_radio [:] off ok";
    QTest::newRow("system") << true << true << true << "auto_detect_proxy_radio [:] off ok";
    QTest::newRow("manual") << true << true << false << "manual_proxy_radio [proxy.example:3128] ok";
}

void ProxySettingsWidgetTest::opensOnTheStoredSetting()
{
    QFETCH(bool, store);
    QFETCH(bool, use);
    QFETCH(bool, automatic);
    QFETCH(QString, expected);
    // All stored rows pass the same host and port, so the differences in the expected looks come
    // from the two flags alone.
    if (store)
        DesktopSettings::setProxy(Proxy(use, automatic, "proxy.example", 3128, QString(), QString()));
    ProxySettingsWidget dialog;
    QCOMPARE(look(dialog), expected);
}

void ProxySettingsWidgetTest::okNeedsAHostAndAPort_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("ok");
    // Accepted ports run from 1 to 65535. The rows take both ends and the first value beyond each,
    // 0 and 65536.
    QTest::newRow("both") << "proxy.example"
                          << "8080" << true;
    QTest::newRow("lowest port") << "proxy.example"
                                 << "1" << true;
    QTest::newRow("highest port") << "proxy.example"
                                  << "65535" << true;
    QTest::newRow("no host") << ""
                             << "8080" << false;
    // Two spaces count as no host, so a test for an empty string would not be enough.
    QTest::newRow("blank host") << "  "
                                << "8080" << false;
    QTest::newRow("no port") << "proxy.example"
                             << "" << false;
    QTest::newRow("port 0") << "proxy.example"
                            << "0" << false;
    QTest::newRow("port too high") << "proxy.example"
                                   << "65536" << false;
    QTest::newRow("letters") << "proxy.example"
                             << "http" << false;
}

void ProxySettingsWidgetTest::okNeedsAHostAndAPort()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(bool, ok);
    ProxySettingsWidget dialog;
    dialog.show();
    // The manual choice comes first because the fields are off for the other two choices and would
    // drop the typed keys.
    QTest::mouseClick(child<QRadioButton>(dialog, "manual_proxy_radio"), Qt::LeftButton);
    type(dialog, "address_edit", host);
    type(dialog, "port_edit", port);
    QCOMPARE(child<QPushButton>(dialog, "okButton")->isEnabled(), ok);
    // A refused field is not stored even when OK is forced.
    QMetaObject::invokeMethod(&dialog, "slot_clickOkButton");
    // Rejected is 0, which is also the result of a dialog that has not finished, so a refused OK
    // leaves this value in place.
    QCOMPARE(dialog.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // Nothing is stored before this point, so "use manual" can only come from this dialog's OK.
    QCOMPARE(stored().startsWith("use manual"), ok);
    // Another choice needs no fields.
    if (!ok) {
        // The bad host or port is still in the fields here; leaving the manual choice must be
        // enough to turn OK on again.
        QTest::mouseClick(child<QRadioButton>(dialog, "no_proxy_radio"), Qt::LeftButton);
        QVERIFY(child<QPushButton>(dialog, "okButton")->isEnabled());
    }
}

void ProxySettingsWidgetTest::okLogsOutTellsTheEngineAndStores_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("expected");
    // Going direct sends an empty host, port 0 and null for user and password. The stored text
    // says "manual" only because the automatic flag is false; with "direct" in front of it no
    // proxy is used.
    QTest::newRow("direct") << "no_proxy_radio"
                            << "qxAPP_SetProxySetting(false,,0,(null),(null))"
                            << "direct manual :0 user= pwd=";
    // The system proxy is the one choice with true as first argument, and its host is null where
    // the direct choice sends an empty one.
    QTest::newRow("system") << "auto_detect_proxy_radio"
                            << "qxAPP_SetProxySetting(true,(null),0,(null),(null))"
                            << "use auto :0 user= pwd=";
    // A manual proxy sends user and password as empty strings, not null. The earlier "bob" and his
    // password must appear neither in the call nor in the file.
    QTest::newRow("manual") << "manual_proxy_radio"
                            << "qxAPP_SetProxySetting(false,gate.example,8080,,)"
                            << "use manual gate.example:8080 user= pwd=";
}

void ProxySettingsWidgetTest::okLogsOutTellsTheEngineAndStores()
{
    QFETCH(QString, choice);
    QFETCH(QString, engine);
    QFETCH(QString, expected);
    // A stored proxy password goes with the new setting.
    DesktopSettings::setProxy(Proxy(true, false, "old.example", 3128, "bob", "s3cret"));
    const QSharedPointer<qx::model::BackupProfileModel> profile =
        onlinetest::openProfile("alice@example.com");
    // Any value that is not empty will do: the log-out is recognised by its being emptied.
    profile->setOnlinePwd("ENC");
    QSignalSpy loggedOut(qx::controller::OnlineBackupController::getInstance().data(),
                         &qx::controller::OnlineBackupController::signal_onlineLogout);
    // The calls caused by the preparation above are dropped, so the list compared below holds the
    // dialog's own.
    qx::fake::clearCalls();
    ProxySettingsWidget dialog;
    dialog.show();
    QTest::mouseClick(child<QRadioButton>(dialog, qPrintable(choice)), Qt::LeftButton);
    // Typed in every row, also where the fields are off. The expected texts of "direct" and
    // "system" hold no host and port 0, so nothing of this may get through there.
    type(dialog, "address_edit", "gate.example");
    type(dialog, "port_edit", "8080");
    QTest::mouseClick(child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(loggedOut.count(), 1);
    QCOMPARE(profile->getOnlinePwd(), QString());
    // The whole list is compared, so a second call to the engine would fail the test as well.
    QCOMPARE(onlinetest::callsOf({"qxAPP_SetProxySetting"}), QStringList{engine});
    // Read back from the file.
    DesktopSettings::resetForTesting();
    // The settings were reset just before, so this value comes from the file and not from what the
    // dialog left in memory.
    QCOMPARE(stored(), expected);
}

void ProxySettingsWidgetTest::cancelChangesNothing()
{
    DesktopSettings::setProxy(Proxy(true, false, "old.example", 3128, QString(), QString()));
    DesktopSettings::resetForTesting();
    // Whole file contents are compared, which also catches a change in entries that getProxy()
    // does not return.
    const QByteArray before = settings::readAll(DesktopSettings::fileName());
    const QSharedPointer<qx::model::BackupProfileModel> profile =
        onlinetest::openProfile("alice@example.com");
    profile->setOnlinePwd("ENC");
    qx::fake::clearCalls();
    ProxySettingsWidget dialog;
    dialog.show();
    // Gives Cancel something to discard: the stored proxy is a manual one and the dialog now
    // stands on another choice.
    QTest::mouseClick(child<QRadioButton>(dialog, "no_proxy_radio"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(dialog, "rejectButton"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Neither the engine's proxy nor a running synchronisation may be touched. The password
    // checked next shows that there was no log-out either.
    QCOMPARE(onlinetest::callsOf({"qxAPP_SetProxySetting", "qxBackup_StopSync"}), QStringList());
    QCOMPARE(profile->getOnlinePwd(), QString("ENC"));
    DesktopSettings::resetForTesting();
    QCOMPARE(settings::readAll(DesktopSettings::fileName()), before);
}

void ProxySettingsWidgetTest::texts()
{
    ProxySettingsWidget dialog;
    QCOMPARE(child<QLabel>(dialog, "proxy_explanation_label")->text(), QString("T(QT_PROXY_LABEL)"));
    QCOMPARE(child<QGroupBox>(dialog, "proxy_groupBox")->title(), QString("T(QT_PROXY_SETTINGS)"));
    QCOMPARE(child<QRadioButton>(dialog, "manual_proxy_radio")->text(),
             QString("T(QT_PROXY_RADIO_MANUAL_PROXY)"));
    // The dialog adds " : " itself; it is not part of the translated text.
    QCOMPARE(child<QLabel>(dialog, "address_label")->text(), QString("T(QT_PROXY_ADDRESS_LABEL) : "));
    QCOMPARE(child<QLabel>(dialog, "port_label")->text(), QString("T(QT_PROXY_PORT_LABEL) : "));
}

QX_TEST_CLASS(ProxySettingsWidgetTest)
#include "ProxySettingsWidgetTest.moc"
