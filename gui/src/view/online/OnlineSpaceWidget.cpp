/*
 * Shows how much of an account's online space is used. The host pushes byte counts into
 * updateSpaceBar, which either hides the bar for the two unlimited totals or scales the counts to
 * MiB, since a progress bar works in int, and then picks a colour from the unscaled ratio. The
 * colour travels as a dynamic property that the style sheet selects on, so a change shows only
 * once the style is applied again. Translated captions are set apart from the size sentence, which
 * changes only with the next update or message.
 */
#include "view/online/OnlineSpaceWidget.h"

#include "ui_OnlineSpaceWidget.h"

#include "branding/BrandingSingleton.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/FileUtils.h"
#include "view/online/OnlineLinks.h"

#include <QApplication>
#include <QStyle>
#include <QVariant>

#include <climits>

namespace qx {
namespace view {

using core::AppActionController;

namespace {

const char kColour[] = "color";
const qint64 kMebibyte = 1048576;

QString sizeText(qint64 bytes)
{
    return core::FileUtils::getConvertedSizeWithUnit(QString::number(bytes), true);
}

} // namespace

OnlineSpaceWidget::OnlineSpaceWidget(QWidget* parent) : QWidget(parent), m_ui(new Ui::OnlineSpaceWidget)
{
    m_ui->setupUi(this);
    slot_localize();
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (!edition.isNull() && edition->isLockvane()) {
        m_ui->spaceProgressBar->setMinimumHeight(32);
        m_ui->spaceProgressBar->setMaximumHeight(32);
    }
    m_ui->spaceProgressBar->setMaximum(100);
    m_ui->spaceProgressBar->setValue(1);
    // The property is set before the style, because the sheet's property rules are matched when
    // the style is applied.
    m_ui->spaceProgressBar->setProperty(kColour, QStringLiteral("normal"));
    m_ui->spaceProgressBar->setStyle(QApplication::style());
    m_ui->buyMoreButton->setIcon(QIcon(QStringLiteral(":/res/images/fleche-upgrade.png")));
    m_ui->buyMoreButton->setIconSize(QSize(24, 24));
    connect(m_ui->buyMoreButton, &QPushButton::clicked, this, &OnlineSpaceWidget::slot_buyMoreSpace);
}

OnlineSpaceWidget::~OnlineSpaceWidget() = default;

void OnlineSpaceWidget::updateSpaceBar(qint64 used, qint64 total)
{
    const QString usedText = sizeText(used);
    if (total == kUnlimited || total == kUnlimitedLarge) {
        m_ui->spaceProgressBar->hide();
        m_ui->sizeMessageLabel->setText(
            AppActionController::translate(QStringLiteral("QT_BCKP_ONLINE_SIZE_ESTIMATOR_UNLIMITED"))
                .arg(usedText));
        return;
    }
    // A limited account after an unlimited one shows its bar again.
    m_ui->spaceProgressBar->show();
    // Kept when used exceeds total: 1 of 1 draws a full bar.
    int maximum = 1;
    int value = 1;
    if (used <= total) {
        const qint64 totalMiB = total / kMebibyte;
        // A total of 5 GiB gives a maximum of 5120, and 1 GiB used then gives the value 1024. A
        // total below 1 MiB would divide to 0, and Qt draws a range of 0 to 0 as a busy indicator,
        // hence the 100. The cap at INT_MAX keeps the cast from overflowing.
        maximum = totalMiB == 0 ? 100 : int(qMin<qint64>(totalMiB, INT_MAX));
        value = int(qMax<qint64>(0, qMin<qint64>(used / kMebibyte, maximum)));
    }
    // The maximum goes first: QProgressBar ignores a value outside its current range.
    m_ui->spaceProgressBar->setMaximum(maximum);
    m_ui->spaceProgressBar->setValue(value);
    m_ui->sizeMessageLabel->setText(
        AppActionController::translate(QStringLiteral("QT_BCKP_ONLINE_SIZE_ESTIMATOR"))
            .arg(usedText, sizeText(total)));

    // Floating point lets a total of 0 through: 0 / 0 is NaN, which fails both comparisons and
    // stays normal, while 5 / 0 is infinite and turns red. 85 of 100 gives yellow.
    const double ratio = double(used) / double(total);
    QString colour = QStringLiteral("normal");
    if (ratio >= 0.95)
        colour = QStringLiteral("red");
    else if (ratio >= 0.8)
        colour = QStringLiteral("yellow");
    setColour(colour);
}

void OnlineSpaceWidget::setColour(const QString& colour)
{
    if (m_ui->spaceProgressBar->property(kColour).toString() == colour)
        return;
    m_ui->spaceProgressBar->setProperty(kColour, colour);
    m_ui->spaceProgressBar->setStyle(QApplication::style());
}

void OnlineSpaceWidget::set_message(const QString& text)
{
    m_ui->sizeMessageLabel->setText(text);
}

void OnlineSpaceWidget::slot_localize()
{
    m_ui->availableSpaceLabel->setText(
        AppActionController::translate(QStringLiteral("QT_SYNC_IHM_USED_SPACE")));
    m_ui->buyMoreButton->setText(
        AppActionController::translate(QStringLiteral("QT_BCKP_ONLINE_BUY_MORE_SPACE")));
    m_ui->buyMoreButton->setToolTip(
        QStringLiteral("<html>") +
        AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_LH_BUY_ONLINE")) +
        QStringLiteral("</html>"));
}

void OnlineSpaceWidget::slot_buyMoreSpace()
{
    const QSharedPointer<core::BackupActionController> controller =
        core::BackupActionController::getInstance();
    if (!controller.isNull())
        openEngineLink(controller->onlineGetPurchaseLink(true));
}

} // namespace view
} // namespace qx
