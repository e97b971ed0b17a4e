// The options each edition presets on a profile's backup options: the calls
// in their order, always ending with the refresh of the views.
#include "support/QxTest.h"

#include "EditionSupport.h"
#include "model/BackupOptionsModel.h"

#include <QSignalSpy>
#include <QTest>

using qx::branding::IBranding;

namespace {

// Records the calls the presets make, then lets the model do its part.
class RecordingOptions : public qx::model::BackupOptionsModel {
  public:
    // Public, so that the test can read the record after the edition has used the object through
    // its base class.
    QStringList calls;

    // The nine setters below record and stop there; the base class is not called. The record shows
    // what the edition asked for, in its order, and a setter of the model that is not overridden
    // here would leave no trace in it.
    void selectAllFiles(bool b) override { record("selectAllFiles", b); }
    void selectDocumentFiles(bool b) override { record("selectDocumentFiles", b); }
    void selectPresentationFiles(bool b) override { record("selectPresentationFiles", b); }
    void selectSpreadSheetFiles(bool b) override { record("selectSpreadSheetFiles", b); }
    void selectMusiqueFiles(bool b) override { record("selectMusiqueFiles", b); }
    void selectVideoFiles(bool b) override { record("selectVideoFiles", b); }
    void selectPhotosFiles(bool b) override { record("selectPhotosFiles", b); }
    void setAutoStartBackup(bool b) override { record("setAutoStartBackup", b); }
    void setLiveBackup(bool b) override { record("setLiveBackup", b); }
    // The one override that goes on to the base class. The test counts signal_optionsUpdated, and
    // the setters do not reach the model, so the refresh has to.
    void updateOptions() override
    {
        calls << "updateOptions";
        BackupOptionsModel::updateOptions();
    }

  private:
    void record(const char* name, bool value)
    {
        // record("setLiveBackup", true) adds "setLiveBackup(true)", the form the expected texts
        // use.
        calls << QString("%1(%2)").arg(name, value ? "true" : "false");
    }
};

const QString kDefaults = "selectMusiqueFiles(true) selectVideoFiles(true) setLiveBackup(true) updateOptions";
// Shared by FERROWOFFICE and OSTRIK. The three media kinds are switched off before the three
// office kinds are switched on, and the comparison holds the editions to that order.
const QString kOffice =
    "selectPhotosFiles(false) selectMusiqueFiles(false) selectVideoFiles(false) "
    "selectDocumentFiles(true) selectPresentationFiles(true) selectSpreadSheetFiles(true) "
    "setLiveBackup(true) updateOptions";

} // namespace

class PresetsTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { qx::fake::reset(); }

    void eachEditionPresetsItsOptions_data();
    void eachEditionPresetsItsOptions();
    void withoutAModelNothingHappens();
};

void PresetsTest::eachEditionPresetsItsOptions_data()
{
    QTest::addColumn<QString>("calls");
    // Lines without presets of their own. With the seven rows below, the table covers the same 25
    // lines as kAllLines in ResourcesTest, so a new product line belongs in both.
    for (const char* line : {"MORVANEONLINE", "LANTHORN", "LANTHORN2", "ORBELI", "QUOM", "NIMRA", "QUILLET",
                             "LOCKVANEBRELLON", "LOCKVANEMORVANE", "LOCKVANEBRELLONLOCAL",
                             "ENCRYPTIONAPPLICATION", "ORBELIONLINE", "HEXMOORONLINE", "HEXMOORONLINEMOBILE",
                             "NIMRAONLINE", "TARKO", "ORBELIONLINENOCREATE", "ORBELIONLINESTORAGENOCREATE"})
        QTest::newRow(line) << kDefaults;
    // The one row that turns live backup off.
    QTest::newRow("BRELLON")
        << "selectAllFiles(true) setAutoStartBackup(false) setLiveBackup(false) updateOptions";
    // Sets the two backup modes before the file kinds, while the other rows set live backup after
    // them. The texts are compared whole, so this order counts.
    QTest::newRow("BRELLONIMAGE") << "setAutoStartBackup(true) setLiveBackup(true) selectAllFiles(false) "
                                     "selectDocumentFiles(false) selectPresentationFiles(false) "
                                     "selectSpreadSheetFiles(false) selectMusiqueFiles(false) "
                                     "selectPhotosFiles(true) selectVideoFiles(true) updateOptions";
    QTest::newRow("FERROW") << "selectAllFiles(true) setLiveBackup(true) updateOptions";
    QTest::newRow("FERROWPHOTO")
        << "selectDocumentFiles(false) selectPresentationFiles(false) "
           "selectSpreadSheetFiles(false) selectMusiqueFiles(false) selectVideoFiles(false) "
           "selectPhotosFiles(true) setLiveBackup(true) updateOptions";
    QTest::newRow("FERROWMUSIC")
        << "selectDocumentFiles(false) selectPresentationFiles(false) "
           "selectSpreadSheetFiles(false) selectPhotosFiles(false) selectVideoFiles(false) "
           "selectMusiqueFiles(true) setLiveBackup(true) updateOptions";
    QTest::newRow("FERROWOFFICE") << kOffice;
    QTest::newRow("OSTRIK") << kOffice;
}

void PresetsTest::eachEditionPresetsItsOptions()
{
    QFETCH(QString, calls);
    // The row's tag is the product line.
    const QSharedPointer<IBranding> made = edition::make(QTest::currentDataTag());
    const QSharedPointer<RecordingOptions> options(new RecordingOptions);
    // The spy must be connected before the options are applied, or it would miss the signal.
    QSignalSpy updated(options.data(), &qx::model::BackupOptionsModel::signal_optionsUpdated);
    made->applyBrandingSpecificOptions(options);
    QCOMPARE(options->calls.join(' '), calls);
    QCOMPARE(updated.count(), 1);
}

// There is nothing to compare: the test passes when the calls return without a crash. It takes one
// edition with the default presets and two with presets of their own.
void PresetsTest::withoutAModelNothingHappens()
{
    for (const char* line : {"MORVANEONLINE", "BRELLON", "OSTRIK"})
        edition::make(line)->applyBrandingSpecificOptions(QSharedPointer<qx::model::BackupOptionsModel>());
}

QX_TEST_CLASS(PresetsTest)
#include "PresetsTest.moc"
