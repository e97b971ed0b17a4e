#include "controller/UpdateQuestion.h"

#include "core/AppActionController.h"

#include <QPointer>

namespace qx {
namespace controller {

namespace {

bool s_waiting = false;
bool s_open = false;

} // namespace

void UpdateQuestion::follow()
{
    // The controller the guard listens to; a new one (tests) is followed
    // afresh.
    static QPointer<core::AppActionController> followed;
    const QSharedPointer<core::AppActionController> services = core::AppActionController::getInstance();
    if (services.isNull() || followed == services.data())
        return;
    followed = services.data();
    QObject::connect(services.data(), &core::AppActionController::signal_proposeUpdateDownload,
                     services.data(), [] {
                         if (!s_open)
                             s_waiting = true;
                     });
}

UpdateQuestion::Turn::Turn() : granted_(s_waiting && !s_open)
{
    if (granted_) {
        s_waiting = false;
        s_open = true;
    }
}

UpdateQuestion::Turn::~Turn()
{
    if (granted_)
        s_open = false;
}

void UpdateQuestion::resetForTesting()
{
    s_waiting = false;
    s_open = false;
}

} // namespace controller
} // namespace qx
