/*
 * Turns a backup rule's flags and values into XML and back, and signals edits made through its
 * setters unless a suspension counter mutes them. Reading copies the matching elements into the
 * rule's own document, then derives the flags from them; the families take their extensions out of
 * one shared text in turn, and what remains is custom. Writing starts from the flags and values
 * and does not look at the kept filter elements. Copying a rule is a write followed by a read, so
 * whatever toXML leaves out does not reach the copy.
 */
#include "model/SyncRule.h"

#include <algorithm>
#include <limits>

namespace qx {
namespace model {

namespace {

// Guards the two arrays indexed by family, here and in familyFlag. They need the family values to
// run from 0 to 6 in the arrays' order, so a new family has to be added to both arrays and to this
// range.
bool isFamily(core::EFileType family)
{
    return family >= core::TEXT_DOC_TYPE && family <= core::ARCHIVE_TYPE;
}

// In the order of the values.
const QStringList* familyList(core::EFileType family)
{
    const QStringList* const lists[] = {&core::FileUtils::TEXT_DOC,     &core::FileUtils::SPREADSHEETS,
                                        &core::FileUtils::PRESENTATION, &core::FileUtils::VIDEO,
                                        &core::FileUtils::PHOTOS,       &core::FileUtils::MUSIC,
                                        &core::FileUtils::ARCHIVE};
    return isFamily(family) ? lists[family] : nullptr;
}

// Skips text and comment nodes. The result is a fixed list, whereas a QDomNodeList is live and can
// change while the tree is being edited.
QList<QDomElement> elementsOf(const QDomNodeList& nodes)
{
    QList<QDomElement> elements;
    for (int i = 0; i < nodes.count(); ++i) {
        if (nodes.at(i).isElement())
            elements << nodes.at(i).toElement();
    }
    return elements;
}

// The value goes in as a text node, so characters such as "<" or "&" are escaped when the document
// is written out.
QDomElement textElement(QDomDocument& document, const QString& type, const QString& value)
{
    QDomElement filter = document.createElement(QStringLiteral("filter"));
    filter.setAttribute(QStringLiteral("type"), type);
    filter.appendChild(document.createTextNode(value));
    return filter;
}

} // namespace

SyncRule::SyncRule(SyncRuleLocation location, SyncRuleType type)
    : location_(location), type_(type), mailer_(type == MAILER)
{
    // The root has to exist before keepCopies runs, since that hangs its holders below
    // documentElement.
    document_.appendChild(document_.createElement(QStringLiteral("rule")));
    targets_ = keepCopies(QStringLiteral("targets"), {});
    filters_ = keepCopies(QStringLiteral("filters"), {});
}

// Builds an empty rule of the same type and location, then assigns. Signal connections and the
// suspension count are not carried over.
SyncRule::SyncRule(const SyncRule& other) : SyncRule(other.location_, other.type_)
{
    *this = other;
}

SyncRule& SyncRule::operator=(const SyncRule& other)
{
    // Assigning a rule to itself would send it through the written form, where custom extensions
    // can turn into a family. A MAILER rule writes no filters, so a FILE rule assigned from one
    // ends up with no targets and all files chosen.
    if (this != &other)
        setData(other.toXML());
    return *this;
}

SyncRule::~SyncRule() = default;

QString SyncRule::getStringFromList(core::EFileType family)
{
    const QStringList* list = familyList(family);
    return list ? list->join(QLatin1Char(',')) : QString();
}

// A change made during a suspension is not remembered. The caller who lifts the suspension decides
// through emitChange whether a signal follows.
void SyncRule::changed()
{
    if (suppressed_ == 0)
        emit signal_changed();
}

void SyncRule::setDocSelected(bool on)
{
    doc_ = on;
    changed();
}

void SyncRule::setSpreadSheetSelected(bool on)
{
    spreadSheet_ = on;
    changed();
}

void SyncRule::setPresentationSelected(bool on)
{
    presentation_ = on;
    changed();
}

void SyncRule::setVideoSelected(bool on)
{
    video_ = on;
    changed();
}

void SyncRule::setPhotosSelected(bool on)
{
    photos_ = on;
    changed();
}

void SyncRule::setMusicSelected(bool on)
{
    music_ = on;
    changed();
}

void SyncRule::setArchiveSelected(bool on)
{
    archive_ = on;
    changed();
}

// This flag is not written by toXML and not reset by initFilters. Whether targets and filters are
// read and written depends on type_ instead.
void SyncRule::setMailerSelected(bool on)
{
    mailer_ = on;
    changed();
}

void SyncRule::setOtherFilesSelected(bool on)
{
    otherFiles_ = on;
    changed();
}

// When writing, this flag alone decides whether an "EXTENSION" filter appears; someFiles_ is not
// consulted. Both start false, so a new FILE rule writes an "EXTENSION" filter with empty text.
void SyncRule::setAllFilesSelected(bool on)
{
    allFiles_ = on;
    changed();
}

void SyncRule::setSomeFilesSelected(bool on)
{
    someFiles_ = on;
    changed();
}

// A value whose filter is off is left out of the written form, so it does not survive a copy of
// the rule.
void SyncRule::setSizeFilter(bool on, const QString& bytes)
{
    sizeFilter_ = on;
    size_ = bytes;
    changed();
}

void SyncRule::setRelativeDateFilter(bool on, const QString& days)
{
    relativeDateFilter_ = on;
    relativeDate_ = days;
    changed();
}

void SyncRule::setAbsoluteDateFilter(bool on, const QString& day)
{
    absoluteDateFilter_ = on;
    absoluteDate_ = day;
    changed();
}

void SyncRule::setTargets(const QDomNodeList& targets)
{
    // The elements are listed and copied before the old holder is replaced, so the list from this
    // rule's own getTargets can be passed in.
    targets_ = keepCopies(QStringLiteral("targets"), elementsOf(targets));
    changed();
}

// The extensions reach the written form when otherFiles_ is on and allFiles_ is off; neither flag
// is changed here.
void SyncRule::addCustomFileExtension(const QStringList& extensions)
{
    customExtensions_ = extensions;
    changed();
}

// Has to keep the same order as familyList, since both are indexed by the family value.
bool* SyncRule::familyFlag(core::EFileType family)
{
    bool* const flags[] = {&doc_, &spreadSheet_, &presentation_, &video_, &photos_, &music_, &archive_};
    return isFamily(family) ? flags[family] : nullptr;
}

void SyncRule::addFileExtension(core::EFileType family)
{
    if (bool* flag = familyFlag(family))
        *flag = true;
    changed();
}

void SyncRule::removeFileExtension(core::EFileType family)
{
    if (bool* flag = familyFlag(family))
        *flag = false;
    changed();
}

void SyncRule::desactiveChangeSignalEmission()
{
    // Stops at 65535. Wrapping round to 0 would switch emission back on while suspensions are
    // still open.
    if (suppressed_ < std::numeric_limits<quint16>::max())
        ++suppressed_;
}

// After two suspensions the first call takes the count from 2 to 1 and stays silent; the second
// reaches 0 and may emit. With no suspension open it still emits when asked, which the mail
// options model uses to announce its changes.
void SyncRule::reactivateChangeSignalEmission(bool emitChange)
{
    if (suppressed_ > 0)
        --suppressed_;
    if (suppressed_ == 0 && emitChange)
        emit signal_changed();
}

QDomNodeList SyncRule::keepCopies(const QString& holderName, const QList<QDomElement>& elements)
{
    QDomElement holder = document_.createElement(holderName);
    // importNode makes a deep copy owned by document_, leaving the source tree untouched.
    for (const QDomElement& element : elements)
        holder.appendChild(document_.importNode(element, true));
    // A new holder, so that a list handed out before keeps its elements.
    const QDomElement old = document_.documentElement().firstChildElement(holderName);
    if (old.isNull())
        document_.documentElement().appendChild(holder);
    else
        document_.documentElement().replaceChild(holder, old);
    // The list is live on the new holder, so it is valid for as long as the holder's tree is
    // referenced.
    return holder.childNodes();
}

// The document's own type and location attributes are not read. No signal_changed is emitted from
// here.
void SyncRule::setData(const QDomDocument& document)
{
    if (type_ == MAILER)
        return;
    filters_ = keepCopies(QStringLiteral("filters"),
                          elementsOf(document.elementsByTagName(QStringLiteral("filter"))));
    targets_ = keepCopies(QStringLiteral("targets"),
                          elementsOf(document.elementsByTagName(QStringLiteral("target"))));
    // Has to come after filters_ is replaced, because the flags are derived from it.
    initFilters();
}

void SyncRule::initFilters()
{
    // What the filters decide starts afresh, so that an assignment gives
    // the flags of the rule assigned, not a mix with the previous ones.
    sizeFilter_ = relativeDateFilter_ = absoluteDateFilter_ = otherFiles_ = false;
    size_.clear();
    relativeDate_.clear();
    absoluteDate_.clear();
    extensionText_.clear();
    customExtensions_.clear();

    someFiles_ = false;
    // If a type occurs more than once, the last one wins, since each match overwrites the value
    // before it.
    for (int i = 0; i < filters_.count(); ++i) {
        const QDomElement filter = filters_.at(i).toElement();
        const QString type = filter.attribute(QStringLiteral("type"));
        if (type == QLatin1String("EXTENSION")) {
            someFiles_ = true;
            extensionText_ = filter.text();
        } else if (type == QLatin1String("MIN_DATE")) {
            absoluteDate_ = filter.text();
            absoluteDateFilter_ = true;
        } else if (type == QLatin1String("MAX_AGE")) {
            relativeDate_ = filter.text();
            relativeDateFilter_ = true;
        } else if (type == QLatin1String("MAX_SIZE")) {
            size_ = filter.text();
            sizeFilter_ = true;
        }
    }
    // An "EXTENSION" filter means some files even when its text is empty; without one, all files
    // are chosen.
    allFiles_ = !someFiles_;
    // Gives the text the closing comma that the written form with custom extensions has: "doc,pdf"
    // becomes "doc,pdf,".
    extensionText_ += QLatin1Char(',');

    // The order of these calls matters: a family that counts as chosen takes its extensions out of
    // extensionText_, so a later family sharing one no longer finds it.
    doc_ = isElementTypeSynced(core::FileUtils::TEXT_DOC);
    music_ = isElementTypeSynced(core::FileUtils::MUSIC);
    spreadSheet_ = isElementTypeSynced(core::FileUtils::SPREADSHEETS);
    presentation_ = isElementTypeSynced(core::FileUtils::PRESENTATION);
    photos_ = isElementTypeSynced(core::FileUtils::PHOTOS);
    video_ = isElementTypeSynced(core::FileUtils::VIDEO);
    archive_ = isElementTypeSynced(core::FileUtils::ARCHIVE);

    // Entries left by the families become custom extensions. Trimming and the empty check drop
    // blanks, such as the entry after the closing comma.
    for (const QString& entry : extensionText_.split(QLatin1Char(','))) {
        const QString extension = entry.trimmed();
        if (!extension.isEmpty())
            customExtensions_ << extension;
    }
    if (!customExtensions_.isEmpty())
        otherFiles_ = true;
}

bool SyncRule::isElementTypeSynced(const QStringList& family)
{
    const int n = family.size();
    if (n == 0)
        return false;
    // Integer division rounds down: 10 extensions need 8 hits, 7 need 28 / 5 = 5, and a single one
    // gives 0.
    const int threshold = n * 4 / 5; // the integer part of 0.8 n
    // Entries of the text as it stands, the empty one after the last comma
    // included, so that joining them gives the text's form back.
    QStringList entries = extensionText_.split(QLatin1Char(','));
    int found = 0;
    bool reached = false;
    // Runs through the whole family even once the threshold is reached, so that later extensions
    // leave the text as well.
    for (const QString& extension : family) {
        // Searches what is left, so the family's order counts. For the text "html,", a family
        // listing "htm" before "html" scores two hits; in the other order "html" is removed first
        // and "htm" finds nothing.
        if (!entries.join(QLatin1Char(',')).contains(extension, Qt::CaseInsensitive))
            continue;
        ++found;
        // Whole entries only: "xhtml" stays a custom extension when "html"
        // is found, and "tgz" stays whole when "gz" and "z" are.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&extension](const QString& entry) {
                                         return entry.trimmed().compare(extension, Qt::CaseInsensitive) == 0;
                                     }),
                      entries.end());
        // Tested after a hit, so a threshold of 0 still needs one extension to be found.
        if (found >= threshold)
            reached = true;
    }
    // Below the threshold the text stays untouched: 7 hits out of 10 leave those 7 entries to
    // become custom extensions.
    if (reached)
        extensionText_ = entries.join(QLatin1Char(','));
    return reached;
}

QDomDocument SyncRule::toXML() const
{
    QDomDocument document;
    QDomElement rule = document.createElement(QStringLiteral("syncRule"));
    rule.setAttribute(QStringLiteral("type"), type2String(type_));
    rule.setAttribute(QStringLiteral("location"), location2String(location_));
    // A MAILER rule is written as a bare element with its two attributes.
    if (type_ != MAILER) {
        QDomElement targets = document.createElement(QStringLiteral("targets"));
        // Copies are attached, so the rule keeps its own target elements and can be written again.
        for (const QDomElement& target : elementsOf(targets_))
            targets.appendChild(document.importNode(target, true));
        rule.appendChild(targets);
        QDomElement filters = document.createElement(QStringLiteral("filters"));
        serializeFilters(filters);
        rule.appendChild(filters);
    }
    document.appendChild(rule);
    return document;
}

void SyncRule::serializeFilters(QDomElement& filters) const
{
    // Shares the document behind the element, so the new filters belong to the tree that toXML is
    // building, although that tree is not attached yet.
    QDomDocument document = filters.ownerDocument();
    if (!allFiles_) {
        // Each flag is paired with its family value, so this order affects the order of the text
        // and not which flag goes with which list.
        const std::pair<bool, core::EFileType> families[] = {{doc_, core::TEXT_DOC_TYPE},
                                                             {photos_, core::PHOTOS_TYPE},
                                                             {presentation_, core::PRESENTATION_TYPE},
                                                             {spreadSheet_, core::SPREADSHEETS_TYPE},
                                                             {video_, core::VIDEO_TYPE},
                                                             {music_, core::MUSIC_TYPE},
                                                             {archive_, core::ARCHIVE_TYPE}};
        QString text;
        for (const auto& family : families) {
            if (family.first)
                text += getStringFromList(family.second) + QLatin1Char(',');
        }
        // Without custom extensions the last comma is cut: "doc,pdf," becomes "doc,pdf". Chopping
        // an empty text leaves it empty.
        if (customExtensions_.isEmpty() || !otherFiles_) {
            text.chop(1);
        } else {
            for (const QString& extension : customExtensions_)
                text += extension + QLatin1Char(',');
        }
        filters.appendChild(textElement(document, QStringLiteral("EXTENSION"), text));
    }
    // The three filters are independent and may appear together. initFilters recognises them by
    // type, so their order does not matter for reading.
    if (sizeFilter_)
        filters.appendChild(textElement(document, QStringLiteral("MAX_SIZE"), size_));
    if (absoluteDateFilter_)
        filters.appendChild(textElement(document, QStringLiteral("MIN_DATE"), absoluteDate_));
    if (relativeDateFilter_)
        filters.appendChild(textElement(document, QStringLiteral("MAX_AGE"), relativeDate_));
}

QString location2String(SyncRuleLocation location)
{
    return location == ONLINE ? QStringLiteral("ONLINE") : QStringLiteral("LOCAL");
}

// Values other than MAILER give "FILE", in line with toXML, which writes targets and filters for
// them.
QString type2String(SyncRuleType type)
{
    return type == MAILER ? QStringLiteral("MAILER") : QStringLiteral("FILE");
}

SyncRuleLocation string2Location(const QString& text)
{
    return text == QLatin1String("ONLINE") ? ONLINE : LOCAL;
}

// The comparison is exact: "mailer" or an empty text gives FILE.
SyncRuleType string2Type(const QString& text)
{
    return text == QLatin1String("MAILER") ? MAILER : FILE;
}

} // namespace model
} // namespace qx
