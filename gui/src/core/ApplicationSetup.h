#pragma once
// What the program does to its application object before any window exists,
// shared by the program and its screenshot tool (and, for the resources, the
// test programs).
//
// The compiled-in resource bundles: "common" (images shared by every
// edition, among them the file-family icons and the editions' default
// images under :/res/images/), "styleSheets_Vault" (style sheets, the
// editions' under :/res/StyleSheet/) and "lockVane" (the images of the vault
// editions). They live in the program's static library, so they are
// registered explicitly, in this order.

class QApplication;

namespace qx {
namespace core {

void registerResources();

// Names the system's time zone file in TZ when TZ is not set. Unset, the C
// library checks /etc/localtime (a stat, at times a read of the zone file)
// on every local-time conversion, and Qt converts for each date it parses
// or shows: a large listing spent a fifth of its time there. Named once, the
// zone is read once; a zone changed while the program runs is seen at its
// next start. A TZ the user set is kept.
void nameTimeZoneFile();

// The program's name and version, the resources, the common style sheet.
void setUpApplication(QApplication& application);

} // namespace core
} // namespace qx
