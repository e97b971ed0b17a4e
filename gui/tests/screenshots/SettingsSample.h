#pragma once
// The settings views as the screenshots show them: the settings panel's
// form on one of its two pages with the panel's catalogue texts (no panel
// logic yet), the date field with its calendar open, and the restore dialog
// over a tree read from the engine's events.

class QWidget;

namespace screenshots {

QWidget* settingsFormSample(int page);
QWidget* calendarOpenSample();
QWidget* restoreDialogSample();

} // namespace screenshots
