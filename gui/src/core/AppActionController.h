#pragma once
// The program's side of the engine's application services (the qxAPP_
// functions of libqxBackup). One controller per process, created on first
// use and kept until the process ends.
//
// translate() is the one path of every visible text: the key goes to the
// engine's text service and comes back with white space trimmed at both
// ends; an empty key answers the empty text without asking the engine. A key
// that has no text answers the engine's marker text.
//
// getApplicationInfo() asks the engine which product line and application
// alias a bundle's file name belongs to; when the engine refuses (an error
// pending on its application channel) both answers are empty. Either way the
// application channel is emptied afterwards.
//
// Threads: any thread; the controller's mutex serialises every call into
// the engine's application functions, which are not guarded.

#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <mutex>

namespace qx {
namespace core {

class AppActionController : public QObject {
    Q_OBJECT

  public:
    static QSharedPointer<AppActionController> getInstance();

    static QString translate(const QString& key);

    static void getApplicationInfo(const QString& applicationName, QString& alias, QString& branding);

    // Sends one engine meta tag (an empty value removes it); the engine's
    // answer is not examined.
    static void setMetaTag(const QString& tag, const QString& value);

    // The receiver of the engine's application events, called on the
    // engine's threads: the text is copied at once; "engine_started" (the
    // event's type) is handed to the GUI thread as
    // signal_engineAppStarted(). It calls no export.
    static void eventCallback(const wchar_t* event, void* userData);

    // The interface language chosen by setLanguage ("EN", "FR", ...); empty
    // before.
    const QString& getLanguage() const;
    // The code when the edition accepts every language or lists it, else
    // "EN"; Arabic lays the application out right to left.
    void setLanguage(const QString& code);
    // Whether the companion manager application is installed (a refusal
    // says no); the application channel is emptied afterwards.
    bool isManagerInstalled();

  signals:
    void signal_engineAppStarted();
    // The manager's installer ended: success, and the installed bundle.
    void signal_applicationInstallerEnd(bool success, const QString& path);

  private:
    AppActionController() = default;

    QString language;

    // A standard mutex, so that the thread sanitizer sees what it orders.
    static std::mutex s_mutex;
};

} // namespace core
} // namespace qx
