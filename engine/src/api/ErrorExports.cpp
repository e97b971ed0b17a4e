// The functions that read and clear the two last-error channels. They work
// whatever is pending.

#include "api/ErrorChannel.h"
#include "api/Export.h"

#include <qxBackup.h>

using qx::api::ErrorChannel;

QX_EXPORT const wchar_t* qxBackup_GetLastError(const wchar_t* context)
{
    ErrorChannel& channel = ErrorChannel::backup();
    try {
        // A context that is not valid text is not appended; the error is
        // answered unchanged.
        if (context != nullptr && channel.isSet() && qx::api::isScalarText(context))
            channel.appendContext(context);
    } catch (...) {
    }
    return channel.text().c_str();
}

QX_EXPORT int qxBackup_IsErrorSet(void)
{
    return ErrorChannel::backup().isSet() ? 1 : 0;
}

QX_EXPORT const wchar_t* qxBackup_ClearLastError(void)
{
    ErrorChannel::backup().clear();
    return L"";
}

QX_EXPORT const wchar_t* qxAPP_GetLastError(void)
{
    return ErrorChannel::application().text().c_str();
}

QX_EXPORT int qxAPP_IsErrorSet(void)
{
    return ErrorChannel::application().isSet() ? 1 : 0;
}

QX_EXPORT const wchar_t* qxAPP_ClearLastError(void)
{
    ErrorChannel::application().clear();
    return L"";
}
