/*
 * Shows a chain of folders as a row of buttons and shortens it from the left when it is too wide.
 * Each build goes through slot_buildPath, which empties the row, reads the names for the ids, adds
 * a button and a separator per id and then, if needed, trades the leading ones for the back
 * button. usedWidth_ follows the row's contents and is compared with availableWidth_ both there
 * and in resizeEvent, which queues a new build from the ids kept in folderIds_.
 */
#include "view/vault/PathFinder.h"

#include "core/BackupActionController.h"
#include "parser/BackupStartEventParser.h"

#include <QDomDocument>
#include <QSpacerItem>
#include <QVariant>

namespace qx {
namespace view {
namespace widget {

namespace {

const char kCurrentFolderStyle[] = "QPushButton#buttonFolder{ text-decoration: none; } "
                                   "QPushButton#buttonFolder:hover{ color: rgb(82, 166, 198); } ";

} // namespace

PathFinder::PathFinder(const QStringList& path, QWidget* parent)
    : QWidget(parent), usedWidth_(0), availableWidth_(0), rebuildQueued_(false)
{
    auto* barLayout = new QHBoxLayout(this);
    barLayout->setContentsMargins(0, 0, 0, 0);

    buttonsWidget_ = new QWidget(this);
    barLayout->addWidget(buttonsWidget_);
    barLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Fixed));
    buttonsLayout_ = new QHBoxLayout(buttonsWidget_);
    buttonsLayout_->setContentsMargins(0, 0, 0, 0);
    buttonsLayout_->setSizeConstraint(QLayout::SetFixedSize);
    buttonsLayout_->setSpacing(0);

    folderIcon_ = new QLabel(buttonsWidget_);
    folderIcon_->setFixedSize(24, 24);
    folderIcon_->setObjectName(QStringLiteral("folderIcon"));

    backButton_ = new QPushButton(QStringLiteral(" << "), buttonsWidget_);
    backButton_->setObjectName(QStringLiteral("buttonBackFolder"));
    backButton_->setFixedSize(backButton_->sizeHint());
    backButton_->setFlat(true);
    backButton_->setCursor(Qt::PointingHandCursor);
    connect(backButton_.data(), &QPushButton::clicked, this, &PathFinder::slot_goToParentFolder);

    buttonsLayout_->addWidget(folderIcon_);
    buttonsLayout_->addWidget(backButton_);
    usedWidth_ = folderIcon_->width();

    // Must be set before the first build, which asks it for the names; a null controller counts as
    // an empty answer and leaves the icon alone.
    backupActionController_ = core::BackupActionController::getInstance();
    slot_buildPath(path);
}

PathFinder::~PathFinder() = default;

int PathFinder::parentWidth() const
{
    return parentWidget() != nullptr ? parentWidget()->width() : width();
}

void PathFinder::removeFromRow(QWidget* widget)
{
    buttonsLayout_->removeWidget(widget);
    widget->hide();
    // Perhaps the very button whose click is being handled.
    widget->deleteLater();
}

void PathFinder::initPath()
{
    for (QWidget* widget : pathWidgets_)
        removeFromRow(widget);
    pathWidgets_.clear();
    backButton_->hide();
    usedWidth_ = folderIcon_->width();
}

// The items element may be the root or a direct child of it. An item without a name still adds an
// empty string, so the names keep their positions against the ids.
QStringList PathFinder::getInfo(const QString& answer)
{
    QStringList names;
    QDomDocument document;
    if (answer.isEmpty() || !document.setContent(answer))
        return names;
    const QDomElement items = document.documentElement().tagName() == QLatin1String("items")
                                  ? document.documentElement()
                                  : document.documentElement().firstChildElement(QStringLiteral("items"));
    if (items.isNull())
        return names;
    const QDomNodeList list = items.elementsByTagName(QStringLiteral("item"));
    for (int i = 0; i < list.size(); ++i)
        names << list.at(i).firstChildElement(QStringLiteral("name")).text();
    return names;
}

void PathFinder::slot_buildPath(const QStringList& pPath)
{
    // A copy: the argument may be folderIds_ itself.
    const QStringList path = pPath;
    // Cancels a rebuild still waiting in the event queue, since its lambda tests this flag; the
    // names are then not read a second time.
    rebuildQueued_ = false;
    initPath();
    const QString request =
        parser::BackupStartEventParser::serializeReadItemRequest(path, QStringLiteral("children"));
    const QString answer = backupActionController_.isNull()
                               ? QString()
                               : backupActionController_->readItems(request, 0, QString());
    const QStringList names = getInfo(answer);
    folderIds_ = path;
    if (names.isEmpty() || names.size() < path.size())
        return;

    // usedWidth_ already counts the icon, so its width is taken off twice. With a parent of 300
    // and the icon's 24, 276 is compared with 24 plus the row: buttons and separators may take
    // 252.
    availableWidth_ = parentWidth() - folderIcon_->width();
    for (int i = 0; i < path.size(); ++i) {
        auto* button = new QPushButton(names.at(i), buttonsWidget_);
        button->setObjectName(QStringLiteral("buttonFolder"));
        button->setProperty("id", path.at(i));
        button->setFlat(true);
        if (i + 1 < path.size()) {
            connect(button, &QPushButton::clicked, this, &PathFinder::slot_navigateToFolder);
            button->setCursor(Qt::PointingHandCursor);
        } else {
            button->setStyleSheet(QLatin1String(kCurrentFolderStyle));
        }
        buttonsLayout_->addWidget(button);
        auto* separator = new QLabel(QStringLiteral(">"), buttonsWidget_);
        separator->setObjectName(QStringLiteral("separator"));
        buttonsLayout_->addWidget(separator);
        pathWidgets_ << button << separator;
        usedWidth_ += button->sizeHint().width() + separator->sizeHint().width();
    }

    if (usedWidth_ <= availableWidth_)
        return;
    backButton_->show();
    availableWidth_ = parentWidth() - folderIcon_->width() - backButton_->width();
    // Say three folders of 80 with separators of 10 under a parent of 300: 294 exceeds 276, and a
    // back button of 30 lowers the limit to 246. Taking the first button leaves 214, which fits,
    // and its orphaned separator goes below.
    while (usedWidth_ > availableWidth_ && !pathWidgets_.isEmpty()) {
        QWidget* first = pathWidgets_.takeFirst();
        usedWidth_ -= first->sizeHint().width();
        removeFromRow(first);
    }
    // The back button is followed by a folder, never by ">".
    if (!pathWidgets_.isEmpty() && pathWidgets_.first()->objectName() == QLatin1String("separator"))
        removeFromRow(pathWidgets_.takeFirst());
}

void PathFinder::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    availableWidth_ = parentWidth() - folderIcon_->width();
    // isHidden() tells whether the button itself was hidden, even while the whole bar is not on
    // screen yet. A shortened chain is rebuilt on growth too, as folders may fit again.
    if (!backButton_->isHidden() || availableWidth_ < usedWidth_) {
        if (rebuildQueued_)
            return;
        rebuildQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (rebuildQueued_)
                    slot_buildPath(folderIds_);
            },
            Qt::QueuedConnection);
    }
}

void PathFinder::slot_navigateToFolder()
{
    const QObject* button = sender();
    if (button != nullptr)
        emit signal_folderSelected(button->property("id").toString());
}

void PathFinder::slot_goToParentFolder()
{
    // The vault's own folder has no parent in the bar.
    if (folderIds_.size() < 2)
        return;
    // The chain is shortened at once, so a second click before the next build climbs one level
    // more: from ids a, b, c the first click emits b, the second a.
    if (qobject_cast<QPushButton*>(sender()) != nullptr)
        folderIds_.removeLast();
    emit signal_folderSelected(folderIds_.last());
}

} // namespace widget
} // namespace view
} // namespace qx
