#pragma once
// The online panel and the vault's online band, offer and dialog in the
// shipped edition over the fake engine, each in the state its screenshot
// shows.

class QWidget;

namespace screenshots {

enum class PanelPage { Create, Login, Logged, Visit };

// The online panel of a backup edition at the set-up location (its title,
// advertising text and star note), on one of its pages.
QWidget* onlinePanel(PanelPage page);
// The offer band, in visiting mode or not.
QWidget* onlineOffer(bool visiting);
// The logged-in band with an account using part of its space.
QWidget* onlineLoggedBand();
// The online dialog, shown as its main window shows it.
QWidget* vaultOnlineDialog();

} // namespace screenshots
