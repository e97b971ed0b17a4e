#pragma once
// The online account views in the shipped edition over the fake engine,
// each in the state its screenshot shows.

class QWidget;

namespace screenshots {

// The login form after an unknown account, or the creation form with
// differing passwords.
QWidget* onlineForm(bool login);
QWidget* slaDialog();
// Used and total bytes.
QWidget* onlineSpace(long long used, long long total);
// A run under way, or a run ended with item errors.
QWidget* onlineProgress(bool errors);
QWidget* proxyDialog();

} // namespace screenshots
