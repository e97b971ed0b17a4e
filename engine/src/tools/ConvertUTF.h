#pragma once
// Unicode conversion between UTF-8, UTF-16 and UTF-32. The six C routines and
// isLegalUTF8Sequence are declared (and exported) in qxBackup.h; this header
// adds the wide-character forms the engine's narrow/widen run on, so that
// wchar_t text is converted in place without copying it into QxUTF32 units.
//
// All routines are pure functions of their arguments: any thread, no locks.

#include "qxBackup.h"

namespace qx {
namespace tools {

static_assert(sizeof(wchar_t) == sizeof(QxUTF32), "engine wide strings are 32-bit");

// Same contract as ConvertUTF32toUTF8, reading wchar_t units.
QxConversionResult convertWideToUTF8(const wchar_t** sourceStart, const wchar_t* sourceEnd,
                                     QxUTF8** targetStart, QxUTF8* targetEnd, QxConversionFlags flags);

// Same contract as ConvertUTF8toUTF32, writing wchar_t units.
QxConversionResult convertUTF8ToWide(const QxUTF8** sourceStart, const QxUTF8* sourceEnd,
                                     wchar_t** targetStart, wchar_t* targetEnd, QxConversionFlags flags);

} // namespace tools
} // namespace qx
