// The application-services functions (qxAPP_) of the exported interface that
// the library offers so far: the text service.

#include "api/ErrorChannel.h"
#include "coreres/CoreRes.h"

#include <qxBackup.h>

#include <string>

// Never refuses: its provisional error replaces a pending one, and a
// successful lookup leaves the channel empty.
QX_EXPORT const wchar_t* qxAPP_Translate(const wchar_t* key)
{
    qx::api::ErrorChannel& channel = qx::api::ErrorChannel::application();
    channel.set(L"1", L"FATAL", L"[qxAPP_Translate] Error");
    try {
        if (key == nullptr)
            return channel.text().c_str();
        // The answer buffer: valid until the next call.
        static std::wstring answer;
        answer = qx::coreres::CoreRes::translate(key);
        channel.clear();
        return answer.c_str();
    } catch (...) {
        return channel.text().c_str();
    }
}
