/*
 * libqxBackup: the backup engine's exported interface.
 *
 * Every function declared here is a plain C function (unmangled name). Text
 * crosses as zero-terminated wide strings of 32-bit characters; a returned
 * string belongs to the engine and stays valid until the same function is
 * called again.
 */
#ifndef QXBACKUP_H
#define QXBACKUP_H

#include <stddef.h>
#include <wchar.h>

#ifdef __cplusplus
#define QX_EXTERN_C extern "C"
#else
#define QX_EXTERN_C
#endif

#define QX_EXPORT QX_EXTERN_C __attribute__((visibility("default")))

/*
 * Unicode conversion between UTF-8, UTF-16 and UTF-32 (machine byte order).
 *
 * Each routine converts from *sourceStart up to sourceEnd into *targetStart up
 * to targetEnd and advances both pointers in place: *sourceStart ends on the
 * first unit not consumed, *targetStart just past the last unit written. On
 * targetExhausted or a stopping sourceIllegal nothing of the offending
 * character has been written and *sourceStart is left on its first unit, so
 * the caller can resume with a larger buffer.
 */
typedef unsigned int QxUTF32;
typedef unsigned short QxUTF16;
typedef unsigned char QxUTF8;

typedef enum {
    conversionOK = 0,    /* everything converted */
    sourceExhausted = 1, /* the source ends inside a sequence / after a high surrogate */
    targetExhausted = 2, /* no room left in the target */
    sourceIllegal = 3    /* the source holds a value that is not Unicode text */
} QxConversionResult;

typedef enum {
    strictConversion = 0, /* stop on surrogates and ill-formed input */
    lenientConversion = 1 /* write U+FFFD (or pass lone UTF-16 surrogates on) and go on */
} QxConversionFlags;

QX_EXPORT QxConversionResult ConvertUTF32toUTF8(const QxUTF32** sourceStart, const QxUTF32* sourceEnd,
                                                QxUTF8** targetStart, QxUTF8* targetEnd,
                                                QxConversionFlags flags);
QX_EXPORT QxConversionResult ConvertUTF8toUTF32(const QxUTF8** sourceStart, const QxUTF8* sourceEnd,
                                                QxUTF32** targetStart, QxUTF32* targetEnd,
                                                QxConversionFlags flags);
QX_EXPORT QxConversionResult ConvertUTF32toUTF16(const QxUTF32** sourceStart, const QxUTF32* sourceEnd,
                                                 QxUTF16** targetStart, QxUTF16* targetEnd,
                                                 QxConversionFlags flags);
QX_EXPORT QxConversionResult ConvertUTF16toUTF32(const QxUTF16** sourceStart, const QxUTF16* sourceEnd,
                                                 QxUTF32** targetStart, QxUTF32* targetEnd,
                                                 QxConversionFlags flags);
QX_EXPORT QxConversionResult ConvertUTF16toUTF8(const QxUTF16** sourceStart, const QxUTF16* sourceEnd,
                                                QxUTF8** targetStart, QxUTF8* targetEnd,
                                                QxConversionFlags flags);
QX_EXPORT QxConversionResult ConvertUTF8toUTF16(const QxUTF8** sourceStart, const QxUTF8* sourceEnd,
                                                QxUTF16** targetStart, QxUTF16* targetEnd,
                                                QxConversionFlags flags);

/* Non-zero when the sequence starting at source fits before sourceEnd and is
 * well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF). */
QX_EXPORT unsigned char isLegalUTF8Sequence(const QxUTF8* source, const QxUTF8* sourceEnd);

/*
 * The host's event callback. It receives one event as a complete XML
 * document (declaration, then the root element "event") and the user-data
 * pointer given when it was registered. It runs on the engine thread that
 * pushed the event, while that thread holds the event queue's lock: it must
 * return quickly and must not call back into the engine's event functions.
 * The text is valid only during the call; the callee copies what it keeps.
 */
typedef void (*EventCallBackFn)(const wchar_t* event, void* userData);

/*
 * Login items: applications the user's desktop session starts at login
 * (XDG autostart entries). Paths are absolute; an item is listed by the file
 * URL of its application (a folder's URL ends in "/"). Positions count from
 * 0. Results: 0 success, -36 the items could not be read or written, -43 no
 * such file (or not a file URL), -50 a path that cannot be stored (relative,
 * control characters), -1719 no item at that position.
 *
 * LIAECopyLoginItems sets *items to the document
 *   <loginitems><item URL="file:///..." Hidden="false"/>...</loginitems>
 * (null on failure), valid on the calling thread until its next call.
 * Adding the path of an existing item replaces that item.
 */
QX_EXPORT int LIAECopyLoginItems(const wchar_t** items);
QX_EXPORT int LIAEAddRefAtEnd(const wchar_t* path, int hidden);
QX_EXPORT int LIAEAddURLAtEnd(const wchar_t* fileUrl, int hidden);
QX_EXPORT int LIAERemove(int position);

#endif /* QXBACKUP_H */
