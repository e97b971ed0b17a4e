#pragma once
// A sample form under an edition's style sheet and text colours: the four
// kinds of text, buttons, a table view with its header and scroll bars, a
// menu bar and an open menu. The edition is selected by its product line
// (over the fake engine) before the form is built.

class QWidget;
class QString;

namespace screenshots {

QWidget* editionSample(const QString& productLine);

} // namespace screenshots
