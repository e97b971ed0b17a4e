#pragma once
// The engine's error numbers. They are POSIX numbers with the values of the
// platform the engine was first written for, fixed on every platform because
// they reach the GUI inside error documents and are kept in stored data.
// Linux errno values are turned into them here and nowhere else.
//
// Thread-safe: pure functions.

namespace qx {
namespace platform {

class ErrorCodes {
public:
    static constexpr int kNone = 0;
    static constexpr int kNoEntry = 2;        // no such file or directory
    static constexpr int kInterrupted = 4;    // stopped on request
    static constexpr int kIo = 5;             // input/output error; the default
    static constexpr int kNoDevice = 6;       // no such device or address
    static constexpr int kAccess = 13;        // permission denied
    static constexpr int kExists = 17;        // file exists
    static constexpr int kCrossDevice = 18;   // cross-device link
    static constexpr int kNoSpace = 28;       // disk full
    static constexpr int kReadOnly = 30;      // read-only file system
    static constexpr int kAgain = 35;         // resource temporarily unavailable
    static constexpr int kNetUnreachable = 51;
    static constexpr int kHostUnreachable = 65;
    // The engine's own stores, never a Linux errno: a store file that is
    // not what it must be (a catalogue cut, emptied, gone beside the
    // contents it names; a profile file that does not read), a stored
    // content that cannot be deciphered into what its row describes, and
    // one that deciphers but does not match its digest.
    static constexpr int kBadFormat = 79;     // inappropriate file type or format
    static constexpr int kUndecipherable = 92; // illegal byte sequence
    static constexpr int kBadDigest = 94;     // bad message

    // The engine number for a Linux errno. Values that differ in number
    // (EAGAIN, ENETUNREACH, EHOSTUNREACH) are renumbered; EPERM counts as a
    // missing access right, EDQUOT as a full disk, ENODEV as a device that
    // went away. Anything without a meaning of its own for the engine is an
    // input/output error (5), so no Linux-only number is ever mistaken for
    // one of the engine's.
    static int fromErrno(int linuxErrno);
};

} // namespace platform
} // namespace qx
