/*
 * Keeps one replaceable factory function for each view that lives elsewhere, and builds the plain
 * message box itself. A setter overwrites the stored function for the whole process; the matching
 * make function tests it and forwards its arguments. A view therefore has to register before the
 * first request that should get a real widget, and a later change touches only widgets made after
 * it.
 */
#include "controller/FlowDialogs.h"

#include "view/frame/MessageDialog.h"

#include <QDialog>

namespace qx {
namespace controller {

namespace {

// Handed out by reference, so the setter assigns the very object that makeTermsDialog tests and
// calls. As a function-local static it is built on first use, which lets a view register even
// during static initialisation.
FlowDialogs::TermsDialogMaker& termsMaker()
{
    static FlowDialogs::TermsDialogMaker maker;
    return maker;
}

FlowDialogs::DownloadDialogMaker& downloadMaker()
{
    static FlowDialogs::DownloadDialogMaker maker;
    return maker;
}

FlowDialogs::AccountPanelMaker& accountPanelMaker()
{
    static FlowDialogs::AccountPanelMaker maker;
    return maker;
}

FlowDialogs::SpaceBarMaker& spaceBarMaker()
{
    static FlowDialogs::SpaceBarMaker maker;
    return maker;
}

} // namespace

view::MessageDialog* FlowDialogs::makeMessage(view::QxWindow::TypeMessage type, const QString& text,
                                              bool translate)
{
    auto* dialog = new view::MessageDialog;
    dialog->setTypeTitleMessage(type);
    dialog->setOKCancelButton(view::QxWindow::OkButton);
    dialog->setInfo(text, translate);
    return dialog;
}

void FlowDialogs::setTermsDialogMaker(TermsDialogMaker maker)
{
    termsMaker() = std::move(maker);
}

void FlowDialogs::setDownloadDialogMaker(DownloadDialogMaker maker)
{
    downloadMaker() = std::move(maker);
}

QDialog* FlowDialogs::makeTermsDialog(QWidget* parent, std::function<void(const QString&)> countryChosen)
{
    // Calling an empty std::function throws, so it is tested first.
    return termsMaker() ? termsMaker()(parent, std::move(countryChosen)) : nullptr;
}

QDialog* FlowDialogs::makeDownloadDialog(QSharedPointer<model::DownloadUpdateModel> model,
                                         const QString& message, QWidget* parent)
{
    return downloadMaker() ? downloadMaker()(std::move(model), message, parent) : nullptr;
}

void FlowDialogs::setAccountPanelMaker(AccountPanelMaker maker)
{
    accountPanelMaker() = std::move(maker);
}

void FlowDialogs::setSpaceBarMaker(SpaceBarMaker maker)
{
    spaceBarMaker() = std::move(maker);
}

FlowDialogs::AccountPanel FlowDialogs::makeAccountPanel(QSharedPointer<model::BackupProfileModel> profile,
                                                        int location, QWidget* parent,
                                                        std::function<void()> loggedOut)
{
    // The empty record has a null widget and an empty setWidgetLocation: test them before use.
    return accountPanelMaker()
               ? accountPanelMaker()(std::move(profile), location, parent, std::move(loggedOut))
               : AccountPanel();
}

FlowDialogs::SpaceBar FlowDialogs::makeSpaceBar(QWidget* parent)
{
    return spaceBarMaker() ? spaceBarMaker()(parent) : SpaceBar();
}

} // namespace controller
} // namespace qx
