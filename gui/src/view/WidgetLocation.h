#pragma once
// Where the logged-in account panel (online/OnlineLogOutWidget), the
// logged-in page and the online panel stand; it decides which parts they
// show and what the account panel's settings button does:
//   1 the online backup set-up: the set-up title and the settings button;
//   2 inside the backup settings panel: the account, its files link and
//     the settings button (which logs out there), never a restore button;
//   3 the logged-in page of the online panel (the vault's online dialog):
//     as 2 with the restore button where the edition restores online; the
//     settings button asks the host to open the settings;
//   4 shown as 3, but the settings button opens the settings window itself
//     and an accepted window requests an online backup.
// The underlying type is fixed so that any int may be handed over; other
// values leave the designed look as it is.

namespace qx {
namespace view {

enum WidgetLocation : int {
    WIDGET_LOCATION_SETUP = 1,
    WIDGET_LOCATION_SETTINGS = 2,
    WIDGET_LOCATION_ONLINE_PANEL = 3,
    WIDGET_LOCATION_OTHER = 4
};

} // namespace view
} // namespace qx
