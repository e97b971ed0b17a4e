#pragma once
// The backup editions' login views over the fake engine, in the shipped
// look, each in the state its screenshot shows.

class QRect;
class QWidget;

namespace screenshots {

// A screen region line: the login window of product line 2 (the test
// edition) over a sample chooser, its PIN pad open beside it and three keys
// typed.
QWidget* backupLoginWindowPad();
QRect backupLoginWindowPadRegion();

// The manager-launch password dialog after a wrong password.
QWidget* managerLaunchPasswordError();
// The owner card with a card typed in.
QWidget* ownerCard();
// The former-service notice.
QWidget* formerServiceNotice();

} // namespace screenshots
