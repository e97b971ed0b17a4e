#pragma once
// The base of the editions' application controllers, the first flow
// controller of a run. Creating one connects it to the application-services
// controller, sets the application's style sheet to the edition's (with
// "*{font-size: 8pt;}" appended when the primary screen's physical
// horizontal resolution is above 120 dots per inch) and, unless the edition
// is a backup-manager edition, shows the splash of the edition's image.
//
// The resolution is read through core::Screens, so that both sides of the
// rule can be checked offscreen. The controller is the splash's one owner.
//
// Threads: the GUI thread only.

#include <QObject>
#include <QSharedPointer>

namespace qx {
namespace branding {
class IBranding;
}

namespace view {
namespace widget {
class SplashScreen;
}
} // namespace view

namespace controller {

class AbstractAppController : public QObject {
    Q_OBJECT

  public:
    ~AbstractAppController() override;

    // The splash shown, or null (manager editions, or closed).
    view::widget::SplashScreen* splashScreen() const;

    // The splash of the edition's image, not yet shown; the caller owns it.
    static view::widget::SplashScreen* makeSplash(const branding::IBranding& edition);

    // The sheet appended above 120 dpi.
    static const char* const kSmallFontSheet;

  public slots:
    virtual void slot_engineAppStarted();

  signals:
    void signal_appStarted();

  protected:
    AbstractAppController();

  private:
    QSharedPointer<view::widget::SplashScreen> m_splash;
};

} // namespace controller
} // namespace qx
