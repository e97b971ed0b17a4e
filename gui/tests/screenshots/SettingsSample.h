#pragma once
// The settings views as the screenshots show them: the settings panel's
// form on one of its two pages with the panel's catalogue texts (no panel
// logic yet), the date field with its calendar open, and the restore dialog
// over a tree read from the engine's events; the settings window.

#include <QtGlobal>

class QWidget;

namespace screenshots {

QWidget* settingsFormSample(int page);
QWidget* calendarOpenSample();
QWidget* restoreDialogSample();
// The settings window of a profile backing up its Documents, on its local
// or online rule, after an estimate of `estimateMiB` against a drive with
// `freeMiB` free (the online account holds 5 GiB).
QWidget* settingsWindowSample(bool online, quint64 estimateMiB, quint64 freeMiB);

} // namespace screenshots
