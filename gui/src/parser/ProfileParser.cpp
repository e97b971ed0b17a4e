/*
 * Turns profile XML into model objects by walking a QDom tree and copying attributes and element
 * texts into setters. Input arrives either as an element already parsed, or as text that rootOf
 * parses first; a text that fails to parse yields a null element, so the loops that follow simply
 * make no pass. For a full profile, load locates the element, then applies the profile information
 * before the options, and that order decides which host id remains. The list readers append to the
 * caller's list without emptying it. No state is kept between calls.
 */
#include "parser/ProfileParser.h"

#include <QDateTime>
#include <QDomDocument>

namespace qx {
namespace parser {

namespace {

// The comparison is exact: a missing attribute reads as an empty string and so counts as false, as
// do "TRUE" and "1".
bool isTrue(const QDomElement& element, const QString& attribute)
{
    return element.attribute(attribute) == QLatin1String("true");
}

// Tries the nearest match first and goes down two levels at most. For <a><b><profile/></b></a>
// given as a, the tag name and the direct children fail, and the last step finds the profile under
// b. That step looks only into the first child node, so a profile below a second child is not
// found. A null element passes through all three steps and comes back null.
QDomElement findProfile(const QDomElement& element)
{
    if (element.tagName() == QLatin1String("profile"))
        return element;
    const QDomElement child = element.firstChildElement(QStringLiteral("profile"));
    if (!child.isNull())
        return child;
    return element.firstChild().firstChildElement(QStringLiteral("profile"));
}

// The uid and creation date are written unconditionally, so a missing attribute overwrites what
// the model held. The login, stats and encryption groups are written only when their element
// exists; within a present group, a missing attribute again becomes an empty string or false.
void readProfileInfo(const QDomElement& info, model::BackupProfileModel& profile)
{
    profile.setUid(info.attribute(QStringLiteral("uid")));
    // A text that does not match the format gives an invalid QDateTime, which is still handed to
    // the setter.
    profile.setCreationDate(QDateTime::fromString(info.attribute(QStringLiteral("creationDate")),
                                                  QStringLiteral("yyyyMMdd'T'HHmmss")));

    const QDomElement login = info.firstChildElement(QStringLiteral("login"));
    if (!login.isNull()) {
        profile.setProfileName(login.attribute(QStringLiteral("name")));
        profile.setPlatform(login.attribute(QStringLiteral("hostPlatform")));
        profile.setHostId(login.attribute(QStringLiteral("hostId")));
        profile.setDefaultProfile(isTrue(login, QStringLiteral("isDefault")));
    }
    const QDomElement stats = info.firstChildElement(QStringLiteral("stats"));
    if (!stats.isNull()) {
        profile.setSize(stats.attribute(QStringLiteral("dataSize")));
        profile.setLastBackupDate(stats.attribute(QStringLiteral("lastBackupDate")));
        profile.setNumberOfFile(stats.attribute(QStringLiteral("fileCount")));
    }
    const QDomElement encryption = info.firstChildElement(QStringLiteral("encryption"));
    if (!encryption.isNull()) {
        profile.setEncrypted(isTrue(encryption, QStringLiteral("doCrypt")));
        profile.setControl(encryption.attribute(QStringLiteral("control")));
        profile.setControlTest(encryption.attribute(QStringLiteral("controlTest")));
        profile.setProfileHint(encryption.attribute(QStringLiteral("recovery")));
    }
    const QDomElement online = info.firstChildElement(QStringLiteral("online"));
    // The return leaves the remaining online fields as they were, so a model that is filled a
    // second time keeps its earlier login and provider here.
    if (online.isNull()) {
        profile.setAutoOnlineBackup(false);
        return;
    }
    profile.setOnlineLogin(online.attribute(QStringLiteral("login")));
    profile.setOnlinePwd(online.attribute(QStringLiteral("password")));
    profile.setProviderID(online.attribute(QStringLiteral("providerID")));
    profile.setUsedOnlineSpace(online.attribute(QStringLiteral("usedOnlineSpace")));
    profile.setTotalOnlineSpace(online.attribute(QStringLiteral("totalOnlineSpace")));
    profile.setAutoOnlineBackup(isTrue(online, QStringLiteral("onlineBackupAuto")));
    profile.setBackupVaultOnline(isTrue(online, QStringLiteral("vault")));
    // Use of the online account follows from the mere presence of the "online" element, not from
    // an attribute.
    profile.setUseOnlineAccount(true);
    profile.setOnlineDropFolder(online.attribute(QStringLiteral("dropFolder")));
}

// Writes into the options model obtained from the profile as well as into the profile itself.
void readOptions(const QDomElement& options, model::BackupProfileModel& profile, bool replaceRules)
{
    const QSharedPointer<model::BackupOptionsModel> model = profile.getOptionModel();

    const QDomElement mainHost = options.firstChildElement(QStringLiteral("mainHost"));
    model->setHostOptions(mainHost);
    const QDomElement property = mainHost.firstChildElement(QStringLiteral("property"));
    // Runs after readProfileInfo, so this text wins over the login's hostId attribute. Without the
    // property element the login's value stands.
    if (!property.isNull())
        profile.setHostId(property.text());

    const QDomElement gui = options.firstChildElement(QStringLiteral("gui"));
    model->setGuiOptions(gui);
    if (!gui.isNull()) {
        // The default version applies only when "gui" is present but has no version attribute;
        // without "gui" the profile keeps its version number. The language has no such default and
        // becomes empty.
        profile.setVersionNumber(gui.attribute(QStringLiteral("version"), QStringLiteral("2.7.00000")));
        profile.setProfileLanguageBackup(gui.attribute(QStringLiteral("language")));
    }

    model->setMarketingOptions(options.firstChildElement(QStringLiteral("marketing")));
    model->setEngineOptions(options.firstChildElement(QStringLiteral("engine")));

    const QDomElement syncRules = options.firstChildElement(QStringLiteral("syncRules"));
    // Leaving before the removal matters: a document without "syncRules" keeps the existing rules
    // even when replaceRules is set, while an empty <syncRules/> with replaceRules set clears
    // them.
    if (syncRules.isNull())
        return;
    if (replaceRules)
        model->removeAllSyncRules();
    for (QDomElement rule = syncRules.firstChildElement(QStringLiteral("syncRule")); !rule.isNull();
         rule = rule.nextSiblingElement(QStringLiteral("syncRule"))) {
        const QSharedPointer<model::SyncRule> made(
            new model::SyncRule(model::string2Location(rule.attribute(QStringLiteral("location"))),
                                model::string2Type(rule.attribute(QStringLiteral("type")))));
        // Each rule gets a document of its own. A node belongs to the document that created it, so
        // importNode makes a deep copy for the new one, and the source tree stays intact while the
        // loop still asks rule for its next sibling.
        QDomDocument document;
        document.appendChild(document.importNode(rule, true));
        made->setData(document);
        model->addSyncRule(made);
    }
}

// The document's first child element of that name; null when the text is
// not XML (QDom keeps what it read before the fault: none of it counts).
QDomElement rootOf(QDomDocument& document, const QString& text, const QString& name)
{
    // The document belongs to the caller, which keeps it alive while it walks the returned
    // element.
    if (!document.setContent(text))
        return QDomElement();
    return document.firstChildElement(name);
}

} // namespace

void ProfileParser::load(const QDomElement& element, model::BackupProfileModel& profile, bool replaceRules)
{
    // When no profile is found the model is left untouched, rules included, whatever replaceRules
    // says.
    const QDomElement found = findProfile(element);
    if (found.isNull())
        return;
    const QDomElement info = found.firstChildElement(QStringLiteral("profileinfo"));
    if (!info.isNull())
        readProfileInfo(info, profile);
    const QDomElement options = found.firstChildElement(QStringLiteral("options"));
    if (!options.isNull())
        readOptions(options, profile, replaceRules);
}

void ProfileParser::loadList(const QString& text, QStringList& names)
{
    QDomDocument document;
    const QDomElement profiles = rootOf(document, text, QStringLiteral("profiles"));
    for (QDomElement name = profiles.firstChildElement(QStringLiteral("name")); !name.isNull();
         name = name.nextSiblingElement(QStringLiteral("name")))
        names << name.text();
}

void ProfileParser::loadDefaultProfileList(const QString& text, QList<core::ProfileTupple>& tuples)
{
    QDomDocument document;
    const QDomElement profiles = rootOf(document, text, QStringLiteral("profiles"));
    for (QDomElement profile = profiles.firstChildElement(QStringLiteral("profile")); !profile.isNull();
         profile = profile.nextSiblingElement(QStringLiteral("profile"))) {
        core::ProfileTupple tuple;
        // "N/A" doubles as the marker for a missing attribute, so one test skips both a profile
        // without a name and one literally named "N/A". An empty name="" is not caught by it and
        // gives an entry.
        tuple.name = profile.attribute(QStringLiteral("name"), QStringLiteral("N/A"));
        if (tuple.name == QLatin1String("N/A"))
            continue;
        tuple.recovery = profile.attribute(QStringLiteral("recovery"));
        tuple.isDefault = isTrue(profile, QStringLiteral("isDefault"));
        tuple.doCrypt = isTrue(profile, QStringLiteral("doCrypt"));
        tuple.damaged = profile.attribute(QStringLiteral("damaged"));
        // Set here without reading an attribute, unlike in loadListDesktop, where the document
        // states the availability.
        tuple.available = true;
        tuples << tuple;
    }
}

void ProfileParser::loadListDesktop(const QDomElement& element, QList<core::ProfileTupple>& tuples)
{
    // The search covers all descendants in document order but not the element itself, so a "name"
    // element passed in directly yields nothing.
    const QDomNodeList names = element.elementsByTagName(QStringLiteral("name"));
    for (int i = 0; i < names.count(); ++i) {
        const QDomElement name = names.at(i).toElement();
        core::ProfileTupple tuple;
        tuple.name = name.text();
        if (tuple.name.isEmpty())
            continue;
        tuple.destination = name.attribute(QStringLiteral("destination"));
        tuple.available = isTrue(name, QStringLiteral("available"));
        tuple.isDefault = isTrue(name, QStringLiteral("isDefault"));
        tuples << tuple;
    }
}

void ProfileParser::loadListPIM(const QString& text, QList<QSharedPointer<model::ProfileModel>>& profiles)
{
    QDomDocument document;
    const QDomElement list =
        rootOf(document, QStringLiteral("<List>") + text + QStringLiteral("</List>"), QStringLiteral("List"));
    for (QDomElement fragment = list.firstChildElement(QStringLiteral("profile")); !fragment.isNull();
         fragment = fragment.nextSiblingElement(QStringLiteral("profile"))) {
        const QSharedPointer<model::ProfileModel> profile(new model::ProfileModel);
        const QDomElement name = fragment.firstChildElement(QStringLiteral("name"));
        if (!name.isNull())
            profile->setProfileName(name.text());
        const QDomElement language = fragment.firstChildElement(QStringLiteral("language"));
        // A text that is not a number gives 0. Without the element the new model's own default
        // stays, as for the name and the hint.
        if (!language.isNull())
            profile->setProfileLanguage(language.text().toULong());
        const QDomElement hint = fragment.firstChildElement(QStringLiteral("hint"));
        if (!hint.isNull())
            profile->setProfileHint(hint.text());
        profiles << profile;
    }
}

void ProfileParser::parseSummary(const QDomElement& element, QSharedPointer<model::ProfileModel> profile)
{
    if (element.isNull() || !profile)
        return;
    const QDomElement date = element.firstChildElement(QStringLiteral("date"));
    if (!date.isNull()) {
        profile->setLastBackupDate(date.text());
        profile->setNumberOfFile(QString());
        profile->setSize(QString());
        // A date ends the reading, so a fileCount or dataSize beside it is ignored and both stay
        // cleared.
        return;
    }
    const QDomElement fileCount = element.firstChildElement(QStringLiteral("fileCount"));
    // Each value is set on its own: a summary with only a fileCount leaves the size as it was.
    if (!fileCount.isNull())
        profile->setNumberOfFile(fileCount.text());
    const QDomElement dataSize = element.firstChildElement(QStringLiteral("dataSize"));
    if (!dataSize.isNull())
        profile->setSize(dataSize.text());
}

} // namespace parser
} // namespace qx
