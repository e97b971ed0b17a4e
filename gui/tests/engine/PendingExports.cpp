// Lets this program link while the engine library does not define every
// application-services export the editions call. Each function here is a weak
// definition that forwards to the library's own when the library has one
// (looked up past this program), and otherwise answers that the function is
// not implemented; the tests that need the real function skip in that case.
// Once the library defines them all, this file can go.

#include "PendingExports.h"

#include <qxBackup.h>

#include <dlfcn.h>

namespace {

typedef const wchar_t* (*TextFunction1)(const wchar_t*);
typedef const wchar_t* (*TextFunction2)(const wchar_t*, const wchar_t*);

const wchar_t kNotImplemented[] = L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
                                  L"<error>\n    <code>1</code>\n    <criticity>FATAL</criticity>\n"
                                  L"    <message>not implemented</message>\n</error>\n";

} // namespace

bool engineExports(const char* name)
{
    return ::dlsym(RTLD_NEXT, name) != nullptr;
}

extern "C" __attribute__((weak)) const wchar_t* qxAPP_GetAppInfo(const wchar_t* applicationName)
{
    static const auto real = reinterpret_cast<TextFunction1>(::dlsym(RTLD_NEXT, "qxAPP_GetAppInfo"));
    return real ? real(applicationName) : kNotImplemented;
}

extern "C" __attribute__((weak)) const wchar_t* qxAPP_SetMetaTag(const wchar_t* tag, const wchar_t* value)
{
    static const auto real = reinterpret_cast<TextFunction2>(::dlsym(RTLD_NEXT, "qxAPP_SetMetaTag"));
    return real ? real(tag, value) : kNotImplemented;
}
