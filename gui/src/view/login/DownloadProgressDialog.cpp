/*
 * Copies the download model's reports into the form's labels and bar, and turns the end of the
 * download or a press of Cancel into the dialog's result. The model's signals are wired in the
 * constructor, after the form exists. Message texts pass through one private setter, which also
 * fits the window's height to them. Done and Cancel leave through the same slot, told apart by the
 * completion flag.
 */
#include "view/login/DownloadProgressDialog.h"

#include "ui_DownloadProgressDialog.h"

#include "branding/BrandingSingleton.h"
#include "core/AppActionController.h"
#include "model/DownloadUpdateModel.h"

namespace qx {
namespace view {

using core::AppActionController;

namespace {
// Both the fixed width of the content and the lower bound of its height; setMessage never goes
// below either.
const int kFormWidth = 416;
const int kFormHeight = 207;
} // namespace

DownloadProgressDialog::DownloadProgressDialog(QSharedPointer<model::DownloadUpdateModel> model, QWidget* parent)
    : QxWindow(parent, true, false, NoButton, false), m_ui(new Ui::DownloadProgressDialog), m_model(std::move(model))
{
    QSharedPointer<QWidget> content(new QWidget);
    m_ui->setupUi(content.data());
    setOKCancelButton(NoButton);
    setWidget(content, false);

    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    // Without an edition the window keeps the flags and close button that the frame gave it.
    if (!edition.isNull()) {
        setWindowFlags(edition->getPopupBorderPolicy());
        if (edition->getProductLine() == branding::IBranding::PRODUCT_LINE_BACKUP)
            setCloseButtonVisible(false);
    }

    connect(m_ui->CancelButton, &QPushButton::clicked, this, &DownloadProgressDialog::slot_cancel);
    // A null model leaves a window without progress, which Cancel can still end with 0.
    if (!m_model.isNull()) {
        connect(m_model.data(), &model::DownloadUpdateModel::signal_downloadProgress, this,
                &DownloadProgressDialog::slot_refreshProgress);
        connect(m_model.data(), &model::DownloadUpdateModel::signal_downloadDone, this,
                &DownloadProgressDialog::slot_downloadDone);
        connect(m_model.data(), &model::DownloadUpdateModel::signal_downloadError, this,
                &DownloadProgressDialog::slot_downloadError);
    }
    // Comes last because it writes to the form's widgets and, through setMessage, measures the
    // content already given to the frame. Being called from the constructor, it runs this class's
    // version even if a subclass overrides it.
    slot_localize();
}

DownloadProgressDialog::~DownloadProgressDialog() = default;

void DownloadProgressDialog::setProgressMessage(const QString& text)
{
    setMessage(text);
}

void DownloadProgressDialog::setMessage(const QString& text)
{
    m_ui->MessageLabel->setText(text);
    // The form's height holds two lines of the message; a longer one (the
    // error text takes four) makes the window taller, never narrower.
    const QSharedPointer<QWidget> content = widget();
    if (content.isNull())
        return;
    // A message needing 260 pixels makes the content 260 high; a later one needing 150 brings it
    // back to 207. An unchanged height skips the resize.
    const int needed = qMax(kFormHeight, content->layout()->totalHeightForWidth(kFormWidth));
    if (needed != content->height()) {
        content->setFixedSize(kFormWidth, needed);
        resizeMe();
    }
}

void DownloadProgressDialog::slot_localize()
{
    setMessage(AppActionController::translate(QStringLiteral("BCKP_UPDATE_AVAILABLE")));
    m_ui->CancelButton->setText(AppActionController::translate(QStringLiteral("QT_SYNC_IHM_DIALOG_CANCEL")));
    m_ui->SizeUnit->setText(AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_G_KB")));
    m_ui->SpeedUnit->setText(AppActionController::translate(QStringLiteral("BCKP_UPDATE_DOWNLOAD_RATE")));
    emit signal_languageChanged();
}

void DownloadProgressDialog::slot_cancel()
{
    // The result is read from the flag, so a caller that means success has to set the flag first.
    done(m_completed ? 1 : 0);
}

void DownloadProgressDialog::slot_refreshProgress(unsigned long pSize, unsigned long pDownloaded, int pPercent,
                                                  unsigned long pSpeed, unsigned long /*pTimeLeft*/)
{
    // Below 100 the message line is left alone, so the text already there stays during the
    // download.
    if (pPercent == 100)
        setMessage(AppActionController::translate(QStringLiteral("BCKP_UPDATE_FINALIZATION")));
    m_ui->progressBar->setValue(pPercent);
    // Whole units, rounded down: 1536 bytes show as 1.
    m_ui->DownloadedSize->setText(QString::number(pDownloaded / 1024));
    m_ui->MaxSize->setText(QString::number(pSize / 1024));
    m_ui->Speed->setText(QString::number(pSpeed));
}

void DownloadProgressDialog::slot_downloadDone()
{
    setMessage(AppActionController::translate(QStringLiteral("BCKP_UPDATE_DOWNLOAD_COMPLETED")));
    // Must precede slot_cancel(), which would otherwise end the run with 0, the result of a
    // cancelled download.
    m_completed = true;
    slot_cancel();
}

void DownloadProgressDialog::slot_downloadError(const QString& /*pError*/)
{
    // The engine's text is for the log; the user gets the catalogue's.
    m_completed = false;
    setMessage(AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_UPDATE_DOWNLOAD_INTERUPTED_ERROR")));
    m_ui->Speed->setText(QStringLiteral("0"));
    m_ui->CancelButton->setText(AppActionController::translate(QStringLiteral("QT_SYNC_IHM_DIALOG_CANCEL")));
}

} // namespace view
} // namespace qx
