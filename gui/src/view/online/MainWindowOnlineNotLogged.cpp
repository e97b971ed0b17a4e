/*
 * Offers the online service to a user who is not logged in, or shows a visiting page in the
 * offer's place. The panel starts with the offer, and the first displayVisitMode() call changes it
 * for the rest of its life; m_visitMode records that this has happened.
 */
#include "view/online/MainWindowOnlineNotLogged.h"

#include "ui_MainWindowOnlineNotLogged.h"

#include "core/AppActionController.h"
#include "view/online/OnlineLinks.h"
#include "view/online/OnlinePanelPages.h"

namespace qx {
namespace view {

using core::AppActionController;

MainWindowOnlineNotLogged::MainWindowOnlineNotLogged(QWidget* parent)
    : QWidget(parent), m_ui(new Ui::MainWindowOnlineNotLogged)
{
    m_ui->setupUi(this);
    // The sheet paints its ground.
    setAttribute(Qt::WA_StyledBackground);
    connect(m_ui->createButton, &QPushButton::clicked, this, &MainWindowOnlineNotLogged::signal_displayOnlinePopup);
}

// Defaulted here and not in the header, because the unique_ptr needs the complete form class to
// delete it.
MainWindowOnlineNotLogged::~MainWindowOnlineNotLogged() = default;

void MainWindowOnlineNotLogged::displayVisitMode(bool accountExists)
{
    // The page exists as soon as m_visitMode is set, so a repeated call only passes the new value
    // on and does not build a second page.
    if (m_visitMode) {
        m_visit->setAccountExist(accountExists);
        return;
    }
    m_visit = new OnlineLoginVisit(accountExists, this);
    // The page is translated at once, since this panel's slot_localize() does not reach it. It
    // stays hidden until it has its place in the layout.
    m_visit->slot_localize();
    m_visit->hide();
    m_visitMode = true;
    // The casts give the labels and the button one common type, which the braced list needs.
    for (QWidget* gone : {static_cast<QWidget*>(m_ui->arrow1), static_cast<QWidget*>(m_ui->arrow2),
                          static_cast<QWidget*>(m_ui->arrow3), static_cast<QWidget*>(m_ui->xw_not_logged_txt1),
                          static_cast<QWidget*>(m_ui->xw_not_logged_txt2),
                          static_cast<QWidget*>(m_ui->xw_not_logged_txt3), static_cast<QWidget*>(m_ui->createButton)})
        gone->hide();
    // Out of the layout, the empty column must not lie over the page.
    m_ui->horizontalLayout->removeWidget(m_ui->mkt_message);
    m_ui->mkt_message->hide();
    m_ui->horizontalLayout->addWidget(m_visit);
    // Keeps 100 pixels free at the right edge. The large maximum width then lets the page stretch
    // over what remains of the row.
    setContentsMargins(0, 0, 100, 0);
    m_visit->setMaximumWidth(10000);
    m_visit->show();
}

// Texts are also set on the parts that displayVisitMode() has hidden, so the order of the two
// calls does not matter.
void MainWindowOnlineNotLogged::slot_localize()
{
    m_ui->offer_txt->setText(AppActionController::translate(QStringLiteral("QT_BCKP_ONLINE_XW_OFFER")));
    m_ui->createButton->setText(AppActionController::translate(QStringLiteral("QT_BCKP_ONLINE_XW_ACTIVATE_NOW")));
    m_ui->xw_not_logged_txt1->setText(AppActionController::translate(QStringLiteral("QT_BCKP_ONLINE_XW_TXT1")));
    m_ui->xw_not_logged_txt2->setText(AppActionController::translate(QStringLiteral("QT_BCKP_ONLINE_XW_TXT2")));
    m_ui->xw_not_logged_txt3->setText(AppActionController::translate(QStringLiteral("QT_BCKP_ONLINE_XW_TXT3")));
    m_ui->freeSpaceLbl->setText(AppActionController::translate(QStringLiteral("QT_ONLINE_STAR_TREVANT")));
}

void MainWindowOnlineNotLogged::slot_openUrl()
{
    openRedirectPage(QStringLiteral("whatisonline_orbeli"));
}

} // namespace view
} // namespace qx
