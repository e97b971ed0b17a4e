#pragma once
// The two values that carry every outcome of the backup engine through the
// program: the request kind and the request result. Both travel together in
// IActionController::signal_requestProcessed.
//
// lastRequestType_t: the kind of an engine event or of a reported request.
// The numbers are fixed; receivers compare kinds by value, so a new kind
// takes a new number and no number changes. The numbers 2 to 4, 11 to 23, 62
// and 72 to 81 name no kind. BackupActionController::mapCallerToRequestType
// gives an event name its kind.
//
// RequestResult: error flag, message, code and criticity of an outcome. The
// default result is a success (code "0", criticity "SUCCESS", no message).
// fromXml(text) reads an engine answer or error document; it never fails:
//   - the "<as_xml ...>" wrappers (each opening tag up to its first ">",
//     across line breaks) and "</as_xml>" are cut, blanks trimmed;
//   - an empty text is a success;
//   - a text holding "<status>" is an error only when it parses and the
//     document element's first child "status" reads exactly "FAILED"; code
//     and message are the texts of its "errorCode" and "errorMessage"
//     siblings, the criticity stays "SUCCESS";
//   - otherwise a text holding "<error" is an error when its document element
//     is "error" (attribute "code", default "0"; "criticity", default
//     "FATAL"; the message is all its text joined, so the context the engine
//     appends to a pending error is part of it), or when it does not parse at
//     all (code "0", "FATAL", "Wrong formatted XML");
//   - anything else (a plain word, an events document) is a success.
// fromXml(element) reads an element the same way (a "status" element by its
// own text, an "error" element by its attributes).
//
// Threads: plain values; the readers keep no state.

#include <QMetaType>
#include <QString>

class QDomDocument;
class QDomElement;

namespace qx {
namespace core {

enum lastRequestType_t {
    REQ_ENGINE_ERROR = 0,
    REQ_ENGINE_STARTED = 1,
    REQ_CREATE_PROFILE = 5,
    REQ_DELETE_PROFILE_END = 6,
    REQ_DELETE_PROFILE_ERROR = 7,
    REQ_PROFILE_LOADED = 8,
    REQ_LIST_PROFILES = 9,
    REQ_ENGINE_NEED_UPDATE = 10,
    REQ_PRESYNC_BEGIN = 24,
    REQ_PRESYNC_END = 25,
    REQ_PRESYNC_INFO = 26,
    REQ_SYNC_BEGIN = 27,
    REQ_SYNC_ITEM = 28,
    REQ_SYNC_END = 29,
    REQ_READ_ITEM_BEGIN = 30,
    REQ_READ_ITEM_INFO = 31,
    REQ_READ_ITEM_END = 32,
    REQ_READ_ITEM_ERROR = 33,
    REQ_SIZE_ESTIMATE = 34,
    REQ_SIZE_END = 35,
    REQ_CREATE_ONLINE_ACCOUNT_BEGIN = 36,
    REQ_CREATE_ONLINE_ACCOUNT_END = 37,
    REQ_ONLINE_SET_CREDENTIAL_BEGIN = 38,
    REQ_ONLINE_SET_CREDENTIAL_END = 39,
    REQ_ONLINE_PRE_SYNC_BEGIN = 40,
    REQ_ONLINE_PRE_SYNC_INFO = 41,
    REQ_ONLINE_PRE_SYNC_END = 42,
    REQ_ONLINE_BACKUP_BEGIN = 43,
    REQ_ONLINE_BACKUP_INFO = 44,
    REQ_ONLINE_BACKUP_END = 45,
    REQ_ONLINE_BACKUP_ERROR = 46,
    REQ_ONLINE_BACKUP_ITEM = 47,
    REQ_ONLINE_SPACE = 48,
    REQ_ONLINE_VAULT_END = 49,
    REQ_INTERNET_CONNECTION_STATUS = 50,
    REQ_WRONG_PASSWORD = 51,
    REQ_COPY_BEGIN = 52,
    REQ_COPY_END = 53,
    REQ_FS_EVENT = 54,
    REQ_COPY_INFO = 55,
    REQ_PROFILE_LAST_BACKUP_SUMMARY = 56,
    REQ_PROFILE_LAST_BACKUP_DATE = 57,
    REQ_UNPLUGGED_DEVICE = 58,
    REQ_REPLUGGED_DEVICE = 59,
    REQ_MIGRATION_BEGIN = 60,
    REQ_MIGRATION_END = 61,
    REQ_LOGOFF_BEGIN = 63,
    REQ_LOGOFF_END = 64,
    REQ_OPTIONS_FILE_MISSING = 65,
    REQ_SCAN_DEVICE_END = 66,
    REQ_IMPORT_PATH_INCORRECT = 67,
    REQ_IMPORT_PROFILE_NAME_EXISTS = 68,
    REQ_DELETE_BEGIN = 69,
    REQ_DELETE_END = 70,
    REQ_SYS_EVENT = 71,
    REQ_ONLINE_DROP_BEGIN = 82,
    REQ_ONLINE_DROP_ITEM = 83,
    REQ_ONLINE_DROP_END = 84,
    REQ_UNKNOWN = 85
};

class RequestResult {
  public:
    RequestResult();
    virtual ~RequestResult();

    static RequestResult fromValue(const QString& code, const QString& criticity, const QString& message,
                                   bool isError);
    static RequestResult fromXml(const QString& text);
    // fromXml(text), handing out the document it parsed to decide, so that a
    // caller that reads the answer too parses it once: *parsed tells whether
    // the text was parsed, *document holds it (empty when it did not parse).
    static RequestResult fromXml(const QString& text, QDomDocument* document, bool* parsed);
    static RequestResult fromXml(const QDomElement& element);
    static RequestResult fromErrorCode(const QString& text);
    static RequestResult fromErrorCode(const QDomElement& element);

    bool isError() const { return error; }
    QString getMessage() const { return message; }
    QString getCode() const { return code; }
    QString getCriticity() const { return criticity; }

  private:
    static RequestResult readText(const QString& text, QDomDocument& document, bool& parsed);

    bool error;
    QString message;
    QString code;
    QString criticity;
};

} // namespace core
} // namespace qx

// Registered (BackupActionController's construction) for queued receivers
// and signal spies; signals name them with their namespace.
Q_DECLARE_METATYPE(qx::core::lastRequestType_t)
Q_DECLARE_METATYPE(qx::core::RequestResult)
