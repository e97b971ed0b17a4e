#pragma once
// The start-up hook's user of the first window, for QX_HOOK_FIRST (checked
// every 20 ms from the program's event loop, modal loops included; called
// from a queued call, so that a modal window it opens does not hold the
// timer that calls it):
//   "install"  the install page's drive named by QX_HOOK_DRIVE is chosen and
//              OK pressed; on the creation page that follows "My Vault" is
//              filled in (password "Secret42x"), the agreement box ticked
//              and the vault created; once the vault's main window shows,
//              "CREATED" and the program quits (other modal windows on the
//              way, a reminder or a message, are accepted)
//   "look"     the first window is reported and closed as a user closes it:
//              "AGREEMENT <close control shown 1|0>" for the agreement
//              dialog, whose close control is then clicked, or "FIRST
//              <install|creation|login>" for the vault login window, closed
//              by its close control
// What went wrong on the way is said as "FAILED <what>".

#include "LoginWindowProbe.h"
#include "core/QxApplication.h"
#include "view/login/EulaDialog.h"
#include "view/login/InstallWidgetv2.h"
#include "view/vault/LockvaneLoginWindow.h"
#include "view/vault/LockvaneMainWindow.h"
#include "view/vault/LockvaneSetupWidget.h"
#include "view/vault/PasswordHintWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace startuphook {

template <typename Say>
void lookAtFirstWindow(Say say)
{
    static bool seen = false;
    if (seen)
        return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* agreement = qobject_cast<qx::view::EulaDialog*>(w);
        if (agreement == nullptr || !agreement->isVisible())
            continue;
        seen = true;
        auto* close = agreement->findChild<QPushButton*>(QStringLiteral("closeButton"));
        auto* corner = agreement->findChild<QPushButton*>(QStringLiteral("pageCloseButton"));
        QPushButton* control = close != nullptr && close->isVisible() ? close : corner;
        const bool shown = control != nullptr && control->isVisible() && !control->icon().isNull();
        say(QStringLiteral("AGREEMENT\t%1").arg(shown ? 1 : 0));
        if (control != nullptr)
            control->click();
        return;
    }
    clickCloseControl([&](const QString& line) {
        seen = true;
        say(QStringLiteral("FIRST\t") + line.section(QLatin1Char('\t'), 1));
    });
}

template <typename Say>
void installAndCreate(Say say)
{
    static int step = 0;
    if (step < 0)
        return;
    const auto failed = [&](const char* what) {
        say(QStringLiteral("FAILED\t") + QLatin1String(what));
        step = -1;
        qx::core::QxApplication::quit(false);
    };
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<qx::view::LockvaneMainWindow*>(w) != nullptr && w->isVisible()) {
            step = -1;
            say(QStringLiteral("CREATED"));
            qx::core::QxApplication::quit(false);
            return;
        }
    }
    QWidget* modal = QApplication::activeModalWidget();
    auto* window = qobject_cast<qx::view::LockvaneLoginWindow*>(modal);
    if (modal != nullptr && window == nullptr) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (dialog != nullptr && !dialog->inherits("qx::view::PleaseWaitDialog"))
            dialog->done(QDialog::Accepted);
        return;
    }
    if (window == nullptr)
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* login = qobject_cast<qx::view::LockvaneLoginWindow*>(w))
                if (login->isVisible())
                    window = login;
    if (window == nullptr)
        return;
    if (step == 0) {
        qx::view::InstallWidgetv2* install = window->installPage();
        if (install == nullptr || window->widget().data() != install)
            return failed("no install page first");
        const QString drive = qEnvironmentVariable("QX_HOOK_DRIVE");
        for (QPushButton* button : install->findChildren<QPushButton*>()) {
            if (!button->property("driverIndex").isValid())
                continue;
            button->click();
            if (install->selectedPath() == drive)
                break;
        }
        if (install->selectedPath() != drive)
            return failed("the drive is not on the install page");
        step = 1;
        window->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        return;
    }
    qx::view::LockvaneSetupWidget* setup = window->createPage();
    if (setup == nullptr || window->widget().data() != setup)
        return;
    if (step == 1) {
        step = 2;
        if (auto* manager = setup->findChild<QCheckBox*>(QStringLiteral("checkInstall")))
            if (manager->isChecked())
                manager->click();
        setup->findChild<QLineEdit*>(QStringLiteral("vaultNameValue"))->setText(QStringLiteral("My Vault"));
        setup->findChild<QLineEdit*>(QStringLiteral("passwordValue"))->setText(QStringLiteral("Secret42x"));
        setup->findChild<QLineEdit*>(QStringLiteral("passwordConfValue"))->setText(QStringLiteral("Secret42x"));
        setup->findChild<QLineEdit*>(QStringLiteral("hintValue"))->setText(QStringLiteral("a hint"));
        setup->findChild<QCheckBox*>(QStringLiteral("acceptEulaCheck"))->click();
        setup->passwordForm()->retreiveModel();
        return;
    }
    auto* create = setup->findChild<QPushButton*>(QStringLiteral("createBtn"));
    if (step == 2 && create->isEnabled()) {
        step = 3;
        create->click();
    }
}

} // namespace startuphook
