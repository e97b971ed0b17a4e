#pragma once
// What the edition tests share: making the process-wide edition over the
// fake engine with a chosen application alias, and reading back what the
// editions told the engine.

#include "branding/BrandingSingleton.h"
#include "fakeengine/FakeEngine.h"

#include <QString>
#include <QStringList>

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace edition {

// True once any test of the process made an edition.
inline bool& made()
{
    static bool once = false;
    return once;
}

// The engine answers `alias` for every application name.
inline void answerAlias(const QString& alias)
{
    qx::fake::setAnswer("qxAPP_GetAppInfo", qx::fake::Answer(L"<appInfo branding=\"MORVANEONLINE\" alias=\"" +
                                                             alias.toStdWString() + L"\" />\n"));
}

inline QSharedPointer<qx::branding::IBranding>
make(const QString& productLine, const QString& bundlePath = "/opt/Morvane/MorvaneBackup.app")
{
    made() = true;
    qx::branding::BrandingSingleton::init(productLine, bundlePath);
    return qx::branding::BrandingSingleton::getBranding();
}

// The edition's class, without its namespace.
inline QString className(const qx::branding::IBranding& edition)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(edition).name(), nullptr, nullptr, &status);
    QString text = status == 0 ? QString::fromLatin1(name) : QString::fromLatin1(typeid(edition).name());
    std::free(name);
    return text.remove("qx::branding::");
}

// The application-services calls so far, "name(arg,arg)" each, oldest first;
// only the functions the editions use.
inline QStringList engineCalls()
{
    QStringList calls;
    for (const qx::fake::Call& call : qx::fake::calls()) {
        const QString name = QString::fromStdString(call.name);
        if (name != "qxAPP_GetAppInfo" && name != "qxAPP_ClearLastError" && name != "qxAPP_SetMetaTag" &&
            name != "qxAPP_Translate")
            continue;
        QStringList args;
        for (const std::wstring& arg : call.args)
            args << QString::fromStdWString(arg);
        calls << name + "(" + args.join(',') + ")";
    }
    return calls;
}

} // namespace edition
