/*
 * Holds the choices of a backup in three forms: plain fields, a list of rules with one current
 * rule, and private copies of the host, gui, engine and marketing elements. The four setters that
 * take an element fill the copies and read some fields from them; toXML writes fields back into
 * the copies and joins them with the rules in a new options element. The choices and readers for
 * file kinds and filters go through the current rule, which may be null. Size and capacity
 * requests are handed to the backup controller when there is one.
 */
#include "model/BackupOptionsModel.h"

#include "branding/BrandingSingleton.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "core/QxApplication.h"

#include <QRegularExpression>

#include <utility>

namespace qx {
namespace model {

namespace {

// Answered by getVersion while the gui element is null or has no version attribute.
const char* const kDefaultVersion = "2.7.00000";

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

bool isTrue(const QDomElement& element, const QString& attribute)
{
    // Only the exact lower-case text counts: "True", "1", a missing attribute and a null element
    // all read as false.
    return element.attribute(attribute) == QLatin1String("true");
}

unsigned unsignedAttribute(const QDomElement& element, const QString& attribute)
{
    // Missing, negative, non-numeric or too large text gives 0, so "-3" and "" both read as 0.
    bool ok = false;
    const unsigned value = element.attribute(attribute).toUInt(&ok);
    return ok ? value : 0;
}

// An operation on the current rule; nothing without one.
template <typename... Params, typename... Args>
void onRule(const QSharedPointer<SyncRule>& rule, void (SyncRule::*operation)(Params...), Args&&... args)
{
    // Params and Args are deduced apart because a caller's variable makes Args a reference while
    // the setter may take a value. data() is needed since QSharedPointer has no ->* operator.
    if (rule)
        (rule.data()->*operation)(std::forward<Args>(args)...);
}

// A reader of the current rule; false or empty without one.
template <typename Result>
Result ofRule(const QSharedPointer<SyncRule>& rule, Result (SyncRule::*reader)() const)
{
    return rule ? (rule.data()->*reader)() : Result();
}

bool holdsControlCharacter(const QString& text)
{
    // The category includes tab, CR, LF and NUL, but not the ordinary space.
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

} // namespace

// The first current rule is not in rules_. It can be edited at once, but getSyncRule does not find
// it and serializeSyncRules does not write it until it is added to the list.
BackupOptionsModel::BackupOptionsModel(QObject* parent)
    : QObject(parent), currentRule_(new SyncRule(LOCAL, FILE))
{
}

// Makes an independent model: the rules are copied one by one and the elements are imported into
// this model's own document. The QObject part starts fresh, so the copy has no parent and none of
// the other model's signal connections.
BackupOptionsModel::BackupOptionsModel(const BackupOptionsModel& other)
    : QObject(), currentHostId_(other.currentHostId_), deviceCapacity_(other.deviceCapacity_),
      deviceFreeSpace_(other.deviceFreeSpace_), sizeEstimated_(other.sizeEstimated_),
      revisionsToKeep_(other.revisionsToKeep_), fileCheckAttempts_(other.fileCheckAttempts_),
      liveBackup_(other.liveBackup_), autoStartBackup_(other.autoStartBackup_), setupDone_(other.setupDone_),
      fileVerification_(other.fileVerification_), showTutorial_(other.showTutorial_)
{
    for (const QSharedPointer<SyncRule>& rule : other.rules_) {
        const QSharedPointer<SyncRule> copy(new SyncRule(*rule));
        rules_ << copy;
        // The current rule must be the copy held in the list, not a second copy, or edits made
        // through it would be missing from the written rules.
        if (rule == other.currentRule_)
            currentRule_ = copy;
    }
    // Reached when the other model's current rule is outside its list, as in a newly made model;
    // it then gets a copy of its own, also outside the list.
    if (!currentRule_ && other.currentRule_)
        currentRule_.reset(new SyncRule(*other.currentRule_));
    if (other.mailRule_)
        mailRule_.reset(new SyncRule(*other.mailRule_));
    // The mail program flag does not travel with a rule's written form.
    if (currentRule_ && other.currentRule_)
        currentRule_->setMailerSelected(other.currentRule_->isMailerSelected());
    gui_ = keep(other.gui_);
    mainHost_ = keep(other.mainHost_);
    engine_ = keep(other.engine_);
    marketing_ = keep(other.marketing_);
}

BackupOptionsModel::~BackupOptionsModel() = default;

// QDomElement is a handle to a shared node, so plain assignment would let two models change the
// same tree. The deep import gives this model its own nodes, owned by document_; a null element
// stays null.
QDomElement BackupOptionsModel::keep(const QDomElement& element)
{
    if (element.isNull())
        return QDomElement();
    return document_.importNode(element, true).toElement();
}

// --- Plain options.

void BackupOptionsModel::setLiveBackup(bool live)
{
    liveBackup_ = live;
    // Turning live backup on turns automatic start on as well; turning it off leaves automatic
    // start as it was.
    if (live)
        autoStartBackup_ = true;
}

void BackupOptionsModel::setAutoStartBackup(bool autoStart)
{
    autoStartBackup_ = autoStart;
}

void BackupOptionsModel::setShowTutorial(bool show)
{
    showTutorial_ = show;
    // The kept element is changed too because toXML copies marketing_ as it stands, without
    // writing showTutorial_ into it. The handle refers to the node inside marketing_, so setting
    // the attribute changes that tree.
    QDomElement tutorial = marketing_.firstChildElement(QStringLiteral("tutorial"));
    if (!tutorial.isNull())
        tutorial.setAttribute(QStringLiteral("show"), boolText(show));
}

void BackupOptionsModel::updateSizeEstimated(quint64 bytes)
{
    sizeEstimated_ = bytes;
    emit signal_sizeEstimatedUpdated();
}

void BackupOptionsModel::updateOptions()
{
    emit signal_optionsUpdated();
}

// --- Choices on the current rule.

void BackupOptionsModel::selectAllFiles(bool select)
{
    if (!currentRule_)
        return;
    // Switching on also selects the six named kinds. Switching off passes only the all-files flag
    // to the rule, with no call to deselect the kinds.
    if (select) {
        currentRule_->setDocSelected(true);
        currentRule_->setMusicSelected(true);
        currentRule_->setPhotosSelected(true);
        currentRule_->setPresentationSelected(true);
        currentRule_->setSpreadSheetSelected(true);
        currentRule_->setVideoSelected(true);
    }
    currentRule_->setAllFilesSelected(select);
}

void BackupOptionsModel::selectDocumentFiles(bool select)
{
    onRule(currentRule_, &SyncRule::setDocSelected, select);
}

void BackupOptionsModel::selectPresentationFiles(bool select)
{
    onRule(currentRule_, &SyncRule::setPresentationSelected, select);
}

void BackupOptionsModel::selectSpreadSheetFiles(bool select)
{
    onRule(currentRule_, &SyncRule::setSpreadSheetSelected, select);
}

void BackupOptionsModel::selectMusiqueFiles(bool select)
{
    onRule(currentRule_, &SyncRule::setMusicSelected, select);
}

void BackupOptionsModel::selectVideoFiles(bool select)
{
    onRule(currentRule_, &SyncRule::setVideoSelected, select);
}

void BackupOptionsModel::selectPhotosFiles(bool select)
{
    onRule(currentRule_, &SyncRule::setPhotosSelected, select);
}

void BackupOptionsModel::selectOtherFiles(bool select)
{
    onRule(currentRule_, &SyncRule::setOtherFilesSelected, select);
}

void BackupOptionsModel::selectSomeFiles(bool select)
{
    onRule(currentRule_, &SyncRule::setSomeFilesSelected, select);
}

void BackupOptionsModel::selectAbsoluteDateFilter(bool on, const QString& day)
{
    onRule(currentRule_, &SyncRule::setAbsoluteDateFilter, on, day);
}

void BackupOptionsModel::selectRelativeDateFilter(bool on, const QString& days)
{
    onRule(currentRule_, &SyncRule::setRelativeDateFilter, on, days);
}

void BackupOptionsModel::selectSizeFilter(bool localOn, bool onlineOn, const QString& localBytes,
                                          const QString& onlineBytes)
{
    if (!currentRule_)
        return;
    // The caller gives both pairs and the rule's location picks one; the other is dropped. With
    // (true, false, "1000", "500") a LOCAL rule gets true and "1000", any other rule false and
    // "500".
    if (currentRule_->getLocation() == LOCAL)
        currentRule_->setSizeFilter(localOn, localBytes);
    else
        currentRule_->setSizeFilter(onlineOn, onlineBytes);
}

// Splits the text at commas, semicolons and spaces and checks all pieces before touching the rule,
// so a refused text changes nothing. "txt; doc,,pdf" gives txt, doc and pdf, as the empty pieces
// between neighbouring separators are skipped. The answer is true even when no current rule exists
// to take the extensions.
bool BackupOptionsModel::setCustomFileExtension(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("(,|;| )"));
    QStringList extensions;
    for (const QString& piece : text.split(separators)) {
        const QString extension = piece.trimmed();
        // Tested after trimming, so a tab at the end of a piece is dropped while one in its middle
        // refuses the whole text.
        if (holdsControlCharacter(extension))
            return false;
        if (!extension.isEmpty())
            extensions << extension;
    }
    onRule(currentRule_, &SyncRule::addCustomFileExtension, extensions);
    return true;
}

void BackupOptionsModel::selectMailerFiles(bool select)
{
    // The mail rule lives outside rules_, so getSyncRule does not find it. Selecting again
    // replaces an earlier mail rule with a fresh one, and the flag set on the current rule decides
    // whether serializeSyncRules writes it.
    if (select)
        mailRule_.reset(new SyncRule(LOCAL, MAILER));
    else
        mailRule_.reset();
    onRule(currentRule_, &SyncRule::setMailerSelected, select);
}

void BackupOptionsModel::setTargets(const QDomNodeList& targets)
{
    onRule(currentRule_, &SyncRule::setTargets, targets);
}

// --- Readers of the current rule.

bool BackupOptionsModel::isDocumentSelected() const
{
    return ofRule(currentRule_, &SyncRule::isDocSelected);
}

bool BackupOptionsModel::isSpreadSheetSelected() const
{
    return ofRule(currentRule_, &SyncRule::isSpreadSheetSelected);
}

bool BackupOptionsModel::isPresentationSelected() const
{
    return ofRule(currentRule_, &SyncRule::isPresentationSelected);
}

bool BackupOptionsModel::isVideoSelected() const
{
    return ofRule(currentRule_, &SyncRule::isVideoSelected);
}

bool BackupOptionsModel::isPhotosSelected() const
{
    return ofRule(currentRule_, &SyncRule::isPhotosSelected);
}

bool BackupOptionsModel::isMusiqueSelected() const
{
    return ofRule(currentRule_, &SyncRule::isMusicSelected);
}

bool BackupOptionsModel::isOtherFilesSelected() const
{
    return ofRule(currentRule_, &SyncRule::isOtherFilesSelected);
}

bool BackupOptionsModel::isSomeFilesSelected() const
{
    return ofRule(currentRule_, &SyncRule::isSomeFilesSelected);
}

bool BackupOptionsModel::isAllFilesSelected() const
{
    return ofRule(currentRule_, &SyncRule::isAllFilesSelected);
}

bool BackupOptionsModel::isAbsoluteDateFilterSelected() const
{
    return ofRule(currentRule_, &SyncRule::isAbsoluteDateFilterSelected);
}

bool BackupOptionsModel::isRelativeDateFilterSelected() const
{
    return ofRule(currentRule_, &SyncRule::isRelativeDateFilterSelected);
}

bool BackupOptionsModel::isMailerSelected() const
{
    return ofRule(currentRule_, &SyncRule::isMailerSelected);
}

bool BackupOptionsModel::hasTargetsIncluded() const
{
    return ofRule(currentRule_, &SyncRule::hasTargetsIncluded);
}

bool BackupOptionsModel::isSizeFilterSelected() const
{
    // A rule has one size filter, and its location decides which of the two readers reports it: on
    // an ONLINE rule this one is false even when the filter is on.
    return currentRule_ && currentRule_->getLocation() == LOCAL && currentRule_->isSizeFilterSelected();
}

bool BackupOptionsModel::isOnlineSizeFilterSelected() const
{
    return currentRule_ && currentRule_->getLocation() == ONLINE && currentRule_->isSizeFilterSelected();
}

QString BackupOptionsModel::getAbsoluteDateFilter() const
{
    return ofRule(currentRule_, &SyncRule::getAbsoluteDateFilter);
}

QString BackupOptionsModel::getRelativeDateFilter() const
{
    return ofRule(currentRule_, &SyncRule::getRelativeDateFilter);
}

QString BackupOptionsModel::getSizeFilter() const
{
    // Returns the current rule's text whatever its location, so it serves both the local and the
    // online filter.
    return ofRule(currentRule_, &SyncRule::getSizeFilter);
}

QString BackupOptionsModel::getOtherFiles() const
{
    return ofRule(currentRule_, &SyncRule::getOtherFiles);
}

QDomNodeList BackupOptionsModel::getTargets() const
{
    return ofRule(currentRule_, &SyncRule::getTargets);
}

// --- Rules.

bool BackupOptionsModel::existSyncRule(SyncRuleType type, SyncRuleLocation location) const
{
    return !getSyncRule(type, location).isNull();
}

QSharedPointer<SyncRule> BackupOptionsModel::getSyncRule(SyncRuleType type, SyncRuleLocation location) const
{
    // Searches in list order and returns the list's own pointer, so a change made through the
    // result changes the stored rule.
    for (const QSharedPointer<SyncRule>& rule : rules_) {
        if (rule->getType() == type && rule->getLocation() == location)
            return rule;
    }
    return QSharedPointer<SyncRule>();
}

void BackupOptionsModel::addSyncRule(const QSharedPointer<SyncRule>& rule)
{
    // A null rule, or one whose type and location are already listed together, is dropped without
    // notice. The current rule does not change here.
    if (rule && !existSyncRule(rule->getType(), rule->getLocation()))
        rules_ << rule;
}

void BackupOptionsModel::removeSyncRule(const QSharedPointer<SyncRule>& rule)
{
    if (!rule)
        return;
    rules_.removeAll(rule);
    // The first remaining rule becomes current whichever rule was removed. After the last one
    // there is none, and the choices then do nothing while the readers answer false or empty.
    currentRule_ = rules_.isEmpty() ? QSharedPointer<SyncRule>() : rules_.first();
}

void BackupOptionsModel::removeAllSyncRules()
{
    // mailRule_ is not reset, but it is not written either while there is no current rule.
    rules_.clear();
    currentRule_.reset();
}

void BackupOptionsModel::selectSyncRuleLocation(SyncRuleLocation location)
{
    // The loop does not stop at a match, so the last fitting rule in the list wins. Mail rules are
    // passed over, and without a match the current rule stays.
    for (const QSharedPointer<SyncRule>& rule : rules_) {
        if (rule->getLocation() == location && rule->getType() != MAILER)
            currentRule_ = rule;
    }
    // Sent whenever a current rule exists, even if the loop did not change it.
    if (currentRule_)
        emit signal_optionsLoaded();
}

// --- Size requests.

void BackupOptionsModel::startSizeEstimator(const QSharedPointer<BackupOptionsModel>& self, bool online)
{
    // The controller is given the caller's shared pointer to the model, not a bare this. Without a
    // controller the request is dropped and no estimate follows.
    if (const QSharedPointer<core::BackupActionController> controller =
            core::BackupActionController::getInstance())
        controller->startSizeEstimator(self, online);
}

void BackupOptionsModel::StopSizeEstimator()
{
    if (const QSharedPointer<core::BackupActionController> controller =
            core::BackupActionController::getInstance())
        controller->stopSizeEstimator();
}

void BackupOptionsModel::updateDeviceCapacity()
{
    if (const QSharedPointer<core::BackupActionController> controller =
            core::BackupActionController::getInstance())
        controller->getDeviceCapacity(this, core::InstallPathSingleton::getInstallPath());
}

// --- The options document.

void BackupOptionsModel::setHostOptions(const QDomElement& mainHost)
{
    mainHost_ = keep(mainHost);
}

void BackupOptionsModel::setGuiOptions(const QDomElement& gui)
{
    gui_ = keep(gui);
}

void BackupOptionsModel::setMarketingOptions(const QDomElement& marketing)
{
    marketing_ = keep(marketing);
    // Read from the kept copy. Without a tutorial element showTutorial_ keeps its earlier value.
    const QDomElement tutorial = marketing_.firstChildElement(QStringLiteral("tutorial"));
    if (!tutorial.isNull())
        showTutorial_ = isTrue(tutorial, QStringLiteral("show"));
}

void BackupOptionsModel::setEngineOptions(const QDomElement& engine)
{
    engine_ = keep(engine);
    // These four fields are overwritten on each call: a null element or a missing attribute gives
    // false, or 0 for the number of revisions.
    setupDone_ = isTrue(engine_, QStringLiteral("isSetupDone"));
    liveBackup_ = isTrue(engine_, QStringLiteral("doLiveSync"));
    autoStartBackup_ = isTrue(engine_, QStringLiteral("doSyncInStart"));
    revisionsToKeep_ = unsignedAttribute(engine_, QStringLiteral("nbRevisionToKeep"));
    const QDomElement verification = engine_.firstChildElement(QStringLiteral("fileverification"));
    // Without this element both verification fields keep their earlier values. With it, the
    // edition decides whether verification is on, and a missing edition means off.
    if (!verification.isNull()) {
        const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
        fileVerification_ = edition && edition->isFileVerificationSupported();
        fileCheckAttempts_ = unsignedAttribute(verification, QStringLiteral("retry"));
    }
}

QString BackupOptionsModel::getVersion() const
{
    // Tests for the attribute, not for empty text, so a version that is present but empty is
    // returned as "".
    return gui_.hasAttribute(QStringLiteral("version")) ? gui_.attribute(QStringLiteral("version"))
                                                        : QString::fromLatin1(kDefaultVersion);
}

void BackupOptionsModel::setVersion(const QString& version)
{
    // Setting an attribute on a null element has no effect, so without a gui element getVersion
    // goes on answering the default. Only setLanguageBackup creates that element.
    gui_.setAttribute(QStringLiteral("version"), version);
}

QString BackupOptionsModel::getLanguageBackup() const
{
    return gui_.attribute(QStringLiteral("language"));
}

void BackupOptionsModel::setLanguageBackup(const QString& language)
{
    // A new vault's options have no gui element yet: the language chosen at
    // its creation must not be lost.
    if (gui_.isNull())
        gui_ = document_.createElement(QStringLiteral("gui"));
    gui_.setAttribute(QStringLiteral("language"), language);
}

bool BackupOptionsModel::isCampaignMarketingExcluded(const QString& id) const
{
    // An empty id must be stopped here, or it would match a campaign element without text.
    if (id.isEmpty())
        return false;
    const QDomElement blacklist = marketing_.firstChildElement(QStringLiteral("blacklist"));
    // Without marketing options or a blacklist the first element is already null, so the loop is
    // skipped and the answer is false.
    for (QDomElement campaign = blacklist.firstChildElement(QStringLiteral("campaign")); !campaign.isNull();
         campaign = campaign.nextSiblingElement(QStringLiteral("campaign"))) {
        if (campaign.text() == id)
            return true;
    }
    return false;
}

void BackupOptionsModel::addCampaignMarketingExclusion(const QString& id)
{
    QDomElement blacklist = marketing_.firstChildElement(QStringLiteral("blacklist"));
    // The id is recorded only in a blacklist that the kept marketing options already have.
    if (blacklist.isNull())
        return;
    QDomElement campaign = document_.createElement(QStringLiteral("campaign"));
    // As a text node the id is escaped when the document is written, so "<" or "&" in it cannot
    // break the XML.
    campaign.appendChild(document_.createTextNode(id));
    blacklist.appendChild(campaign);
}

// Builds the element in the caller's document, since a QDomDocument passed by value still shares
// its tree, and leaves it to the caller to attach it. The method is not const because it first
// refreshes the kept gui and engine copies.
QDomElement BackupOptionsModel::toXML(QDomDocument owner)
{
    QDomElement options = owner.createElement(QStringLiteral("options"));
    setVersion(*core::QxApplication::getVersionNumber());
    // setLanguageBackup would create a missing gui element, so without this test one would be
    // written for options that had none.
    if (!gui_.isNull())
        setLanguageBackup(core::AppActionController::getInstance()->getLanguage());
    // Null elements are left out. The children come in a fixed order: host, gui, marketing,
    // engine, then the rules. importNode appends copies, so the kept trees stay whole and toXML
    // can be called again.
    for (const QDomElement& element : {mainHost_, gui_, marketing_}) {
        if (!element.isNull())
            options.appendChild(owner.importNode(element, true));
    }
    // The plain fields are written only into an engine element that already exists; without one
    // they do not appear in the result.
    if (!engine_.isNull()) {
        engine_.setAttribute(QStringLiteral("isSetupDone"), boolText(setupDone_));
        engine_.setAttribute(QStringLiteral("doLiveSync"), boolText(liveBackup_));
        engine_.setAttribute(QStringLiteral("doSyncInStart"), boolText(autoStartBackup_));
        engine_.setAttribute(QStringLiteral("nbRevisionToKeep"), QString::number(revisionsToKeep_));
        QDomElement verification = engine_.firstChildElement(QStringLiteral("fileverification"));
        // Updated when present and not created when absent, in step with setEngineOptions, which
        // leaves the fields alone without it.
        if (!verification.isNull()) {
            verification.setAttribute(QStringLiteral("enabled"), boolText(fileVerification_));
            verification.setAttribute(QStringLiteral("retry"), QString::number(fileCheckAttempts_));
        }
        options.appendChild(owner.importNode(engine_, true));
    }
    options.appendChild(serializeSyncRules(owner));
    return options;
}

QDomElement BackupOptionsModel::serializeSyncRules(QDomDocument owner) const
{
    QDomElement syncRules = owner.createElement(QStringLiteral("syncRules"));
    // A copy of the list, so that appending the mail rule below does not add it to rules_ for
    // good.
    QList<QSharedPointer<SyncRule>> written = rules_;
    // Both the mail rule and the current rule's flag are needed, so the mail rule is left out when
    // a rule without the flag has become current.
    if (mailRule_ && currentRule_ && currentRule_->isMailerSelected())
        written << mailRule_;
    // Each rule builds a document of its own, so its root must be imported into the owner before
    // it can be appended. With no rules an empty syncRules element is still returned.
    for (const QSharedPointer<SyncRule>& rule : written)
        syncRules.appendChild(owner.importNode(rule->toXML().documentElement(), true));
    return syncRules;
}

} // namespace model
} // namespace qx
