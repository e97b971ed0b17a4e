#pragma once
// The login controller's signals as a test reads them, in order:
// "chooser", "main", "language", "wait", "unwait", "error(name)" and
// "error(password)".

#include "controller/LoginController.h"

#include <QObject>
#include <QStringList>

namespace logintest {

class LoginSignals {
  public:
    explicit LoginSignals(qx::controller::LoginController* c)
    {
        using C = qx::controller::LoginController;
        plain(c, &C::signal_openChooseProfile, "chooser");
        plain(c, &C::signal_openMainScreen, "main");
        plain(c, &C::signal_languageChanged, "language");
        plain(c, &C::signal_showPleaseWait, "wait");
        plain(c, &C::signal_hidePleaseWait, "unwait");
        QObject::connect(c, &C::signal_profileOpenError, &context_,
                         [this](bool name) { lines << (name ? "error(name)" : "error(password)"); });
    }

    QStringList lines;

  private:
    template <typename Signal> void plain(qx::controller::LoginController* c, Signal signal, const char* name)
    {
        QObject::connect(c, signal, &context_, [this, name] { lines << name; });
    }
    QObject context_;
};

} // namespace logintest
