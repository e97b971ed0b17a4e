/*
 * Stores the notifiers' dates in one INI file, supplies their clock and timer lengths, and decides
 * whether the invitation is due. Reads and writes of values go through reachable(), so once the
 * folder has vanished they do nothing. RecurringNotifs reads the last pop-up's date from the
 * settings object it shares, passes it with the profile's creation date to isDue(), and stores the
 * current time when the answer is yes.
 */
#include "core/MarketingNotifierSettings.h"

#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "model/ProfileModel.h"

#include <QFile>
#include <QMutexLocker>
#include <QRandomGenerator>

namespace qx {
namespace core {

namespace {

std::function<QDateTime()>& clock()
{
    static std::function<QDateTime()> c;
    return c;
}

struct Lengths {
    int invitationDelay = 0;
    int checkInterval = 0;
    int dayLength = 0;
};

Lengths& testLengths()
{
    static Lengths lengths;
    return lengths;
}

// A test length of 0 or less leaves the program's own: chosen(0, 300000) gives 300000, chosen(50,
// 300000) gives 50.
int chosen(int test, int own)
{
    return test > 0 ? test : own;
}

// Holds whole seconds and no time zone: 5 March 2024, 14:07:09 becomes 20240305T140709 and is read
// back as local time. Writer and reader must use the same form, or the date reads as invalid.
const QString kPopupForm = QStringLiteral("yyyyMMddThhmmss");

} // namespace

const QString kInvitationGroup = QStringLiteral("OnlineBackupFirstBackup");
const QString kLastPopupKey = QStringLiteral("lastPopupDate");

QDateTime MarketTiming::now()
{
    return clock() ? clock()() : QDateTime::currentDateTime();
}

int MarketTiming::invitationDelay()
{
    return chosen(testLengths().invitationDelay, 300000);
}

int MarketTiming::checkInterval()
{
    return chosen(testLengths().checkInterval, 3600000);
}

int MarketTiming::dayLength()
{
    return chosen(testLengths().dayLength, 86400000);
}

void MarketTiming::setClockForTesting(std::function<QDateTime()> c)
{
    clock() = std::move(c);
}

void MarketTiming::setLengthsForTesting(int invitationDelay, int checkInterval, int dayLength)
{
    testLengths() = Lengths{invitationDelay, checkInterval, dayLength};
}

// --- The settings file.

MarketingNotifierSettings::MarketingNotifierSettings(const QString& folder)
    : iniFile_(new QSettings(fileNameIn(folder), QSettings::IniFormat)), folderPath_(folder)
{
}

MarketingNotifierSettings::~MarketingNotifierSettings()
{
    if (iniFile_.isNull())
        return;
    // The cleared keys reach the disk when the QSettings object is deleted just below.
    if (reachable())
        iniFile_->clear();
    delete iniFile_.data();
}

QString MarketingNotifierSettings::fileNameIn(const QString& folder)
{
    return folder + QStringLiteral("/marketingNotifer.ini");
}

bool MarketingNotifierSettings::reachable() const
{
    return usable_ && !folderPath_.isEmpty() && QFile::exists(folderPath_);
}

QString MarketingNotifierSettings::getValue(const QString& group, const QString& key,
                                            const QString& defaultValue) const
{
    if (iniFile_.isNull() || !reachable())
        return QString();
    // A file Qt cannot read or parse holds nothing for us.
    if (iniFile_->status() != QSettings::NoError)
        return defaultValue;
    return iniFile_->value(group + QLatin1Char('/') + key, defaultValue).toString();
}

void MarketingNotifierSettings::setValue(const QString& group, const QString& key, const QString& value)
{
    if (iniFile_.isNull() || !reachable())
        return;
    QMutexLocker lock(&mutex_);
    iniFile_->beginGroup(group);
    iniFile_->setValue(key, value);
    iniFile_->endGroup();
    // Written while the folder is known to be there: a change left pending
    // would be written at destruction and make the folder again where a
    // device went away.
    iniFile_->sync();
}

void MarketingNotifierSettings::setUnusable()
{
    usable_ = false;
}

void MarketingNotifierSettings::setNewPath(const QString& folder)
{
    QMutexLocker lock(&mutex_);
    // Deleting first writes pending changes to the old file. Values are not carried over: later
    // reads see what the new folder's file holds.
    delete iniFile_.data();
    iniFile_ = new QSettings(fileNameIn(folder), QSettings::IniFormat);
    folderPath_ = folder;
}

// --- The invitation's recurrence.

RecurringNotifs::RecurringNotifs(QSharedPointer<MarketingNotifierSettings> settings)
    : marketSettings_(std::move(settings))
{
    tags_.insert(0, QStringLiteral("QT_DESKTOP_MARKETNOTIF_ONLINE_CREATION"));
    tags_.insert(1, QStringLiteral("QT_DESKTOP_MARKETNOTIF_ONLINE_CREATION_2"));
    tags_.insert(2, QStringLiteral("QT_DESKTOP_MARKETNOTIF_ONLINE_CREATION_3"));
}

QString RecurringNotifs::getRandomTag() const
{
    if (tags_.isEmpty())
        return QString();
    // bounded() excludes its upper limit, so three texts give 0 to 2. The keys must therefore run
    // from 0 without gaps.
    return tags_.value(int(QRandomGenerator::global()->bounded(quint32(tags_.size()))));
}

bool RecurringNotifs::isDue(const QDateTime& created, const QDateTime& lastPopup, const QDateTime& now)
{
    if (!created.isValid())
        return false;
    // A profile created on the 10th has its first week through the end of the 16th. After a pop-up
    // at 09:00 the next is due from 09:00 the following day.
    const bool firstWeek = now.date() <= created.date().addDays(6) &&
                           (!lastPopup.isValid() || lastPopup.secsTo(now) >= 86400);
    // Created on 15 January at 10:00, the profile is due from 15 February at 10:00, then all day
    // on the 15th of later months.
    const bool monthly = now >= created.addMonths(1) && now.date().day() == created.date().day();
    return firstWeek || monthly;
}

bool RecurringNotifs::haveToPopup()
{
    const QSharedPointer<model::ProfileModel> profile = model::ModelLazyFactory::getLoginProfileModel()->getProfile();
    if (profile.isNull() || marketSettings_.isNull())
        return false;
    const QDateTime last =
        QDateTime::fromString(marketSettings_->getValue(kInvitationGroup, kLastPopupKey, QString()), kPopupForm);
    const QDateTime now = MarketTiming::now();
    if (!isDue(profile->getCreationDate(), last, now))
        return false;
    // Stored when the answer is given, not when a prompt is shown, so asking has a lasting effect.
    marketSettings_->setValue(kInvitationGroup, kLastPopupKey, now.toString(kPopupForm));
    return true;
}

} // namespace core
} // namespace qx
