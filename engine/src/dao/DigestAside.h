#pragma once
// A digest computed on a thread of its own while its caller goes on with the
// next block (the copy writes, the read-back reads), so that a large
// content's digest costs the caller little more than a copy of each block.
//
// - Made for a content of `size` bytes with the digest's update function:
//   from `from` bytes on, and while a processor is free
//   (CypheredStreamFactory::pipelines), the bytes given to add() are copied
//   into one of a few buffers of 256 KiB and digested, in order, on the
//   thread; otherwise add() digests them at once, on the caller's thread.
// - finish() returns once every byte given is in the digest (the thread
//   ended); an error of the update function is thrown by the next add() or
//   by finish(). Only after finish() may the digest be read.
// - The buffers are wiped before they are freed (they may hold a vault's
//   plain content). The destructor without finish() discards what was not
//   digested yet and joins the thread.
// One thread at a time (besides its own).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace qx {
namespace dao {

class FilteredOutputStream;

class DigestAside {
public:
    typedef std::function<void(const char* data, std::size_t size)> Update;

    static const std::uint64_t kFrom = 1024 * 1024;
    static constexpr std::size_t kBlock = 256 * 1024;

    DigestAside(Update update, std::uint64_t size, std::uint64_t from = kFrom);
    ~DigestAside();
    DigestAside(const DigestAside&) = delete;
    DigestAside& operator=(const DigestAside&) = delete;

    void add(const char* data, std::size_t size);
    void finish();
    // Whether the digest runs on the thread.
    bool isAside() const { return static_cast<bool>(m_aside); }
    // Whether one made now for `size` bytes would have the thread (for a
    // caller with a road of its own for the others).
    static bool wouldRunAside(std::uint64_t size, std::uint64_t from = kFrom);

private:
    Update m_update;
    std::unique_ptr<FilteredOutputStream> m_aside;
};

} // namespace dao
} // namespace qx
