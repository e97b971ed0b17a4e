#pragma once
// The base of the editions' application controllers, the first flow
// controller of a run. Creating one connects it to the application-services
// controller, sets the application's style sheet to the edition's (with
// "*{font-size: 8pt;}" appended when the desktop's physical horizontal
// resolution is above 120 dots per inch) and, unless the edition is a
// backup-manager edition, shows a plain splash of the edition's image.
//
// The resolution is read through a seam (setDpiProviderForTesting) so that
// both sides of the rule can be checked offscreen.
//
// Threads: the GUI thread only.

#include <QObject>
#include <QScopedPointer>

#include <functional>

class QSplashScreen;

namespace qx {
namespace branding {
class IBranding;
}

namespace controller {

class AbstractAppController : public QObject {
    Q_OBJECT

  public:
    ~AbstractAppController() override;

    // The splash shown, or null (manager editions, or closed).
    QSplashScreen* splashScreen() const;

    // A plain splash of the edition's image, not yet shown.
    static QSplashScreen* makeSplash(const branding::IBranding& edition);

    // The sheet appended above 120 dpi.
    static const char* const kSmallFontSheet;

    // Tests: the physical horizontal resolution to use in place of the
    // primary screen's (an empty function restores it).
    static void setDpiProviderForTesting(std::function<double()> provider);

  public slots:
    virtual void slot_engineAppStarted();

  signals:
    void signal_appStarted();

  protected:
    AbstractAppController();

  private:
    static double physicalDpiX();

    QScopedPointer<QSplashScreen> m_splash;
    static std::function<double()> s_dpiProvider;
};

} // namespace controller
} // namespace qx
