#pragma once
// What the flow controllers' tests share: stand-ins for the terms dialog
// and the update download window (the makers FlowDialogs asks), one log of
// the controllers' signals and the engine calls they caused in the order
// they happened, the events that set this computer and an open profile, and
// a way to act while a modal dialog is open.

#include "controller/AbstractMainController.h"
#include "controller/FlowDialogs.h"
#include "controller/OnlineBackupController.h"
#include "core/BackupActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupProfileModel.h"
#include "model/DownloadUpdateModel.h"
#include "model/HostInfoModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "support/ModalAnswers.h"
#include "view/tray/CustomSystray.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDomDocument>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <set>
#include <string>

namespace controllertest {

// The terms dialog as the online views will make it: it announces the
// country chosen when it is accepted.
class TermsStandIn : public QDialog {
    Q_OBJECT

  public:
    static QString country() { return QStringLiteral("FR"); }

    void done(int result) override
    {
        if (result != 0)
            emit signal_okButtonClicked(country());
        QDialog::done(result);
    }

  signals:
    void signal_okButtonClicked(QString country);
};

// The download window: it keeps its model and its progress line.
class DownloadStandIn : public QDialog {
    Q_OBJECT

  public:
    explicit DownloadStandIn(QSharedPointer<qx::model::DownloadUpdateModel> model) : model_(model) {}
    void setProgressMessage(const QString& message) { message_ = message; }
    QString message() const { return message_; }
    QSharedPointer<qx::model::DownloadUpdateModel> model() const { return model_; }

  private:
    QSharedPointer<qx::model::DownloadUpdateModel> model_;
    QString message_;
};

// The stand-ins registered with FlowDialogs for a scope; the last download
// window made is remembered.
class StandInDialogs {
  public:
    StandInDialogs()
    {
        qx::controller::FlowDialogs::setTermsDialogMaker(
            [](QWidget* parent, std::function<void(const QString&)> chosen) -> QDialog* {
                auto* dialog = new TermsStandIn;
                dialog->setParent(parent);
                QObject::connect(dialog, &TermsStandIn::signal_okButtonClicked, dialog,
                                 [chosen](const QString& code) { chosen(code); });
                return dialog;
            });
        qx::controller::FlowDialogs::setDownloadDialogMaker(
            [this](QSharedPointer<qx::model::DownloadUpdateModel> model, const QString& message,
                   QWidget*) -> QDialog* {
                auto* dialog = new DownloadStandIn(model);
                dialog->setProgressMessage(message);
                lastDownloadMessage = message;
                lastDownloadModel = model;
                ++downloads;
                return dialog;
            });
    }
    ~StandInDialogs()
    {
        qx::controller::FlowDialogs::setTermsDialogMaker(nullptr);
        qx::controller::FlowDialogs::setDownloadDialogMaker(nullptr);
    }

    int downloads = 0;
    QString lastDownloadMessage;
    QSharedPointer<qx::model::DownloadUpdateModel> lastDownloadModel;
};

// The engine calls these tests follow, "name(arg,...)".
inline QStringList followedCalls(std::size_t from, std::size_t& to)
{
    static const std::set<std::string> followed = {"qxBackup_UpdateCurrentProfile",
                                                   "qxBackup_StartSync",
                                                   "qxBackup_StopSync",
                                                   "qxBackup_OnlineGetAccountSpace",
                                                   "qxBackup_OnlineGetSLACountryList",
                                                   "qxAPP_StartUpdateDownload",
                                                   "qxAPP_StopDownload",
                                                   "qxAPP_LaunchUpdate",
                                                   "qxAPP_TearDown"};
    const std::vector<qx::fake::Call> calls = qx::fake::calls();
    QStringList lines;
    for (std::size_t i = from; i < calls.size(); ++i) {
        if (followed.count(calls[i].name) == 0)
            continue;
        QStringList args;
        for (const std::wstring& arg : calls[i].args)
            args << QString::fromStdWString(arg);
        lines << QString::fromStdString(calls[i].name) + "(" + args.join(',') + ")";
    }
    to = calls.size();
    return lines;
}

// The signals of the controllers given and the followed engine calls, in
// the order they happened (calls are placed before the signal that follows
// them). A profile document saved is written "save" with the online
// figures it held: "save(login,password,used,total)".
class FlowLog {
  public:
    FlowLog() : seen_(qx::fake::calls().size()) {}

    void follow(qx::controller::OnlineBackupController* c)
    {
        using C = qx::controller::OnlineBackupController;
        QObject::connect(
            c, &C::signal_switchOnlineState, &context_, [this](bool logged, qx::online::onlineError_t r) {
                add(QString("switchOnlineState(%1,%2)").arg(logged ? "true" : "false").arg(int(r)));
            });
        connectPlain(c, &C::signal_onlineLogout, "onlineLogout");
        QObject::connect(c, &C::signal_onlineCreateLoginAccountResult, &context_,
                         [this](const QString& result) { add("result(" + result + ")"); });
        connectPlain(c, &C::signal_onlineServerUnreachable, "serverUnreachable");
        connectPlain(c, &C::signal_slaDialogShown, "slaDialogShown");
        QObject::connect(c, &C::signal_slaAccepted, &context_,
                         [this](const QString& country) { add("slaAccepted(" + country + ")"); });
        connectPlain(c, &C::signal_displayMigrationDialog, "displayMigrationDialog");
        connectPlain(c, &C::signal_onlineBackupStarted, "onlineBackupStarted");
        connectPlain(c, &C::signal_onlineBackupEnded, "onlineBackupEnded");
        connectPlain(c, &C::signal_noConnection, "noConnection");
        connectPlain(c, &C::signal_onlineLoginSuccess, "onlineLoginSuccess");
        connectPlain(c, &C::signal_slaListChanged, "slaListChanged");
    }

    void follow(qx::controller::AbstractMainController* c)
    {
        using C = qx::controller::AbstractMainController;
        connectPlain(c, &C::signal_disableSysTray, "disableSysTray");
        connectPlain(c, &C::signal_enableSysTray, "enableSysTray");
        connectPlain(c, &C::signal_reactiveUpdate, "reactiveUpdate");
        QObject::connect(c, &C::signal_openMarketingWidget, &context_, [this](const QStringList& texts) {
            add(QString("openMarketingWidget(%1)").arg(texts.size()));
        });
    }

    void add(const QString& line)
    {
        flush();
        lines_ << line;
    }

    QStringList lines()
    {
        flush();
        return lines_;
    }

  private:
    template <typename Signal>
    void connectPlain(typename QtPrivate::FunctionPointer<Signal>::Object* sender, Signal signal,
                      const char* name)
    {
        QObject::connect(sender, signal, &context_, [this, name] { add(name); });
    }

    void flush()
    {
        for (const QString& call : followedCalls(seen_, seen_))
            lines_ << (call.startsWith("qxBackup_UpdateCurrentProfile(") ? saved(call) : call);
    }

    static QString saved(const QString& call)
    {
        QDomDocument document;
        document.setContent(call.mid(call.indexOf('(') + 1).chopped(1));
        const QDomElement online =
            document.documentElement().firstChildElement("profileinfo").firstChildElement("online");
        return QString("save(%1,%2,%3,%4)")
            .arg(online.attribute("login"), online.attribute("password"), online.attribute("usedOnlineSpace"),
                 online.attribute("totalOnlineSpace"));
    }

    std::size_t seen_;
    QStringList lines_;
    QObject context_;
};

// The kinds of the events the backup controller's dispatch handles while
// one lives (one at a time), in the order their handling ended.
class DispatchedKinds {
  public:
    DispatchedKinds()
    {
        list().clear();
        qx::core::BackupActionController::watchDispatchForTesting(&record);
    }
    ~DispatchedKinds() { qx::core::BackupActionController::watchDispatchForTesting(nullptr); }
    DispatchedKinds(const DispatchedKinds&) = delete;
    DispatchedKinds& operator=(const DispatchedKinds&) = delete;

    static QList<int> kinds() { return list(); }

  private:
    static QList<int>& list()
    {
        static QList<int> kinds;
        return kinds;
    }
    static void record(const QDomElement&, qx::core::lastRequestType_t kind) { list() << int(kind); }
};

// "engine_started" telling this computer's host id.
inline QDomElement hostEvent(const QString& hostId)
{
    QDomDocument document;
    document.setContent(
        "<event type=\"engine_started\"><start><roots><dao type=\"FILE\"><local>LHOSTPFS</local>"
        "<host>HPFS</host><device>SPFS</device></dao></roots><host><property>" +
        hostId + "</property></host></start></event>");
    return document.documentElement();
}

// This computer is "HOST-A"; the open profile, made on `profileHost`, with
// an online login and password when given.
inline QSharedPointer<qx::model::BackupProfileModel>
openProfile(const QString& profileHost, const QString& login, const QString& password)
{
    qx::model::ModelLazyFactory::getHostInfoModel()->loadInfo(hostEvent("HOST-A"));
    const QSharedPointer<qx::model::BackupProfileModel> profile(new qx::model::BackupProfileModel);
    profile->setProfileName("vault");
    profile->setHostId(profileHost);
    profile->setOnlineLogin(login);
    profile->setOnlinePwd(password);
    profile->setUsedOnlineSpace("0");
    profile->setTotalOnlineSpace("0");
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(profile);
    return profile;
}

// Acts while the next modal dialog is open: once one is shown, runs
// `during`, then waits until `done()` holds with the dialog still open and
// ends it with `result`. Bounded: after `timeoutMs` every modal dialog
// still open is rejected, for as long as this object lives, and timedOut()
// says so.
class WhileModal : public QObject {
  public:
    WhileModal(std::function<void()> during, std::function<bool()> done, int result, int timeoutMs = 10000)
        : during_(std::move(during)), done_(std::move(done)), result_(result), deadline_(timeoutMs)
    {
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start(10);
    }

    bool sawDialog() const { return !dialogClass_.isEmpty(); }
    bool doneWhileOpen() const { return doneWhileOpen_; }
    bool timedOut() const { return timedOut_; }
    QString dialogClass() const { return dialogClass_; }

  private:
    void tick()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (deadline_.hasExpired()) {
            // Every modal dialog still open (nested ones too) is ended.
            timedOut_ = timedOut_ || dialog != nullptr || !doneWhileOpen_;
            if (dialog != nullptr)
                dialog->done(QDialog::Rejected);
            return;
        }
        if (dialog == nullptr || doneWhileOpen_)
            return;
        if (dialog_.isNull()) {
            dialog_ = dialog;
            dialogClass_ = dialog->metaObject()->className();
            during_();
            return;
        }
        if (dialog != dialog_ || !done_())
            return;
        doneWhileOpen_ = true;
        dialog->done(result_);
    }

    std::function<void()> during_;
    std::function<bool()> done_;
    int result_;
    QDeadlineTimer deadline_;
    QTimer timer_;
    QPointer<QDialog> dialog_;
    QString dialogClass_;
    bool doneWhileOpen_ = false;
    bool timedOut_ = false;
};

using qx::test::forgetQuit;
using qx::test::ModalSequence;

// The texts of the notification pop-ups shown (their titles included).
inline QStringList popups()
{
    QStringList texts;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<qx::view::CustomSystray*>(w) == nullptr || !w->isVisible())
            continue;
        for (QLabel* label : w->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                texts << label->text();
    }
    return texts;
}

} // namespace controllertest
