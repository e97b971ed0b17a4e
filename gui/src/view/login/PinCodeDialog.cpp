/*
 * Deals twelve symbols at random to twelve buttons and reports the label of the one clicked. The
 * arrangement lives only in the button texts: randomPinCode() writes them and slot_sendPinCode()
 * reads them at the click, so a new deal needs no new connections.
 */
#include "view/login/PinCodeDialog.h"

#include "core/AppActionController.h"
#include "ui_PinCodeDialog.h"

#include <QPushButton>
#include <QRandomGenerator>

#include <algorithm>

namespace qx {
namespace view {

PinCodeDialog::PinCodeDialog(QWidget* parent) : QDialog(parent), m_ui(new Ui::PinCodeDialog)
{
    m_ui->setupUi(this);
    // Qt::Window keeps the pad a top-level window although it has a parent.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    setWindowTitle(core::AppActionController::translate(QStringLiteral("PRODUCTNAME")));
    randomPinCode();
    for (QPushButton* key : keys())
        connect(key, &QPushButton::clicked, this, &PinCodeDialog::slot_sendPinCode);
}

PinCodeDialog::~PinCodeDialog() = default;

QStringList PinCodeDialog::symbols()
{
    QStringList labels;
    for (int digit = 0; digit <= 9; ++digit)
        labels << QString::number(digit);
    return labels << QStringLiteral("*") << QStringLiteral("#");
}

QList<QPushButton*> PinCodeDialog::keys() const
{
    return {m_ui->pinButton_1, m_ui->pinButton_2, m_ui->pinButton_3,  m_ui->pinButton_4,
            m_ui->pinButton_5, m_ui->pinButton_6, m_ui->pinButton_7,  m_ui->pinButton_8,
            m_ui->pinButton_9, m_ui->pinButton_10, m_ui->pinButton_11, m_ui->pinButton_12};
}

void PinCodeDialog::randomPinCode()
{
    // keys() and symbols() must stay equally long, since one index runs over both. A shuffle only
    // reorders, so each symbol lands on exactly one key: if "7" comes first, pinButton_1 shows and
    // sends "7".
    QStringList labels = symbols();
    std::shuffle(labels.begin(), labels.end(), *QRandomGenerator::system());
    const QList<QPushButton*> all = keys();
    for (int k = 0; k < all.size(); ++k)
        all.at(k)->setText(labels.at(k));
}

void PinCodeDialog::hideLineBorder()
{
    m_ui->line_1->hide();
    m_ui->line_2->hide();
    m_ui->line_3->hide();
    m_ui->line_4->hide();
}

void PinCodeDialog::retranslatePinCode()
{
    m_ui->retranslateUi(this);
    // Set again because retranslateUi may put the form's own title back.
    setWindowTitle(core::AppActionController::translate(QStringLiteral("PRODUCTNAME")));
    for (QPushButton* key : keys())
        key->setText(QString());
}

void PinCodeDialog::slot_sendPinCode()
{
    auto* key = qobject_cast<QPushButton*>(sender());
    if (key != nullptr)
        emit signal_pinCode(key->text());
}

} // namespace view
} // namespace qx
