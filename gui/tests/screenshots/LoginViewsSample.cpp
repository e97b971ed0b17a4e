/*
 * Builds the windows around login and ownership with sample entries, ready for their pictures.
 * Three of the builders apply the vault look, create one widget and return it, filled in where it
 * has fields. The pad picture needs more: a test edition and a widget factory are put in place for
 * the time the login window is built, keys are clicked, the screen area is measured, and the
 * shipped edition is selected again. backupLoginWindowPadRegion has a meaningful result only after
 * that.
 */
#include "LoginViewsSample.h"
#include "VaultPagesSample.h"

#include "branding/BrandingSingleton.h"
#include "branding/TestEdition.h"
#include "core/AppActionController.h"
#include "view/frame/AbstractChooseProfileWidget.h"
#include "view/frame/QtWidgetFactory.h"
#include "view/login/BackupManagerLoginDialog.h"
#include "view/login/LoginWindow.h"
#include "view/login/LostAndFoundWidget.h"
#include "view/login/PinCodeDialog.h"
#include "view/online/OstreloMigrationDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QTest>
#include <QVBoxLayout>

namespace screenshots {

namespace {

using qx::core::AppActionController;

// Empty until backupLoginWindowPad has measured its two windows.
QRect padRegion;

// No edition has a chooser: this one stands for one, two profiles and a
// password field the pad types into.
class SampleChooser : public qx::view::AbstractChooseProfileWidget {
  public:
    SampleChooser(QSharedPointer<qx::model::LoginProfileModel> login, QWidget* parent)
        : AbstractChooseProfileWidget(login, parent), field_(new QLineEdit(this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(30, 24, 30, 24);
        layout->setSpacing(10);
        auto* profiles = new QListWidget(this);
        profiles->addItems({QStringLiteral("Travel photos"), QStringLiteral("Work")});
        profiles->setCurrentRow(0);
        profiles->setFixedHeight(150);
        layout->addWidget(profiles);
        auto* label = new QLabel(AppActionController::translate(QStringLiteral("QT_SYNC_IHM_PASSWD_ENTER")), this);
        label->setWordWrap(true);
        layout->addWidget(label);
        // Only the display is masked. text() still returns the real characters, which the slot
        // below relies on.
        field_->setEchoMode(QLineEdit::Password);
        field_->setMinimumHeight(30);
        layout->addWidget(field_);
        layout->addStretch();
        setFixedSize(420, 300);
    }
    // Appends instead of replacing, so successive codes build up the password.
    void slot_clickedPinCode(QString code) override { field_->setText(field_->text() + code); }

  private:
    // A Qt child of the chooser, deleted with it.
    QLineEdit* field_;
};

// Replaces the creation of the chooser alone and inherits the rest of the factory.
class SampleFactory : public qx::view::QtWidgetFactory {
  public:
    QSharedPointer<qx::view::AbstractChooseProfileWidget>
    createChooseProfileWidget(QSharedPointer<qx::model::LoginProfileModel> login, QWidget* parent) override
    {
        return QSharedPointer<qx::view::AbstractChooseProfileWidget>(new SampleChooser(login, parent));
    }
};

} // namespace

QWidget* backupLoginWindowPad()
{
    vaultEditionLook();
    const QSharedPointer<edition::TestEdition> test = edition::makeTest();
    // Set before the style sheet is read and the window is built, so both work with the changed
    // product line.
    test->productLine = qx::branding::IBranding::PRODUCT_LINE_SYNC;
    qApp->setStyleSheet(test->getStyleSheet());
    // The factory is static, shared by all login windows, so it has to be in place before the
    // constructor runs. It is emptied right after, so that later windows do not get the sample
    // chooser.
    qx::view::LoginWindow::setWidgetFactory(QSharedPointer<qx::view::QtWidgetFactory>(new SampleFactory));
    auto* holder = new QWidget;
    auto* window = new qx::view::LoginWindow(false, holder);
    qx::view::LoginWindow::setWidgetFactory(QSharedPointer<qx::view::QtWidgetFactory>());
    window->move(60, 60);
    window->show();
    // The pad is a window of its own and is waited for separately. Both must be on screen before
    // their frames are measured.
    if (!QTest::qWaitForWindowExposed(window) || !QTest::qWaitForWindowExposed(window->pinCode().data()))
        qWarning("the login window or its pad was never shown");
    const QList<QPushButton*> keys = window->pinCode()->keys();
    // These are positions in the list of keys, not the digits on them. The list must have at least
    // ten entries.
    for (int k : {4, 0, 9})
        keys.at(k)->click();
    // frameGeometry includes the title bar and borders, which belong in the picture. The two
    // frames are joined and widened by 10 pixels on each side.
    padRegion = window->frameGeometry().united(window->pinCode()->frameGeometry()).adjusted(-10, -10, 10, 10);
    // The edition after this line is the shipped one again (the look stays
    // for the picture).
    qx::branding::BrandingSingleton::init(QStringLiteral("LOCKVANEBRELLON"),
                                          QStringLiteral("/Applications/Morvane/MorvaneBackup.app"));
    return holder;
}

QRect backupLoginWindowPadRegion()
{
    return padRegion;
}

QWidget* managerLaunchPasswordError()
{
    vaultEditionLook();
    auto* dialog = new qx::view::BackupManagerLoginDialog(QString(), nullptr);
    dialog->setProfileManager(QStringLiteral("Travel photos"), QStringLiteral("my first dog, twice"));
    // The rejected entry stays in the field, so the picture shows the error together with what was
    // typed.
    dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit"))->setText(QStringLiteral("rex-rex"));
    dialog->setBadPassword(true);
    return dialog;
}

QWidget* ownerCard()
{
    vaultEditionLook();
    auto* card = new qx::view::LostAndFoundWidget(nullptr);
    // Pairs of a field's object name and its text. Each name must belong to a QLineEdit of the
    // card, since the loop uses what it finds directly.
    const QList<QPair<const char*, const char*>> typed = {
        {"firstName", "Anna"},      {"lastName", "Lindqvist"},           {"street", "12 Harbour Street"},
        {"zipCode", "41101"},       {"city", "Gothenburg"},              {"email", "anna@example.org"},
        {"phoneNumbers", "+46 31 555 01 23"}, {"state", "Västra Götaland"}, {"country", "Sweden"}};
    for (const auto& field : typed)
        card->findChild<QLineEdit*>(QLatin1String(field.first))->setText(QString::fromUtf8(field.second));
    return card;
}

QWidget* formerServiceNotice()
{
    vaultEditionLook();
    return new qx::view::OstreloMigrationDialog(nullptr);
}

} // namespace screenshots
