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

#endif /* QXBACKUP_H */
