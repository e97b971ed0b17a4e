#pragma once
// The factory of the widgets an edition may replace, made as a local object
// where one is needed. No edition of this program has a profile chooser:
// createChooseProfileWidget answers an empty pointer, and the login window
// copes with it.
//
// Threads: the GUI thread only.

#include <QSharedPointer>

class QWidget;

namespace qx {
namespace model {
class LoginProfileModel;
}

namespace view {

class AbstractChooseProfileWidget;

class QtWidgetFactory {
  public:
    virtual ~QtWidgetFactory() = default;

    virtual QSharedPointer<AbstractChooseProfileWidget>
    createChooseProfileWidget(QSharedPointer<model::LoginProfileModel> login, QWidget* parent);
};

} // namespace view
} // namespace qx
