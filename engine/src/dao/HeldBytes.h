#pragma once
// Bytes held in memory in blocks of one size (kBlockBytes), taken from and
// given back to a store shared by the threads that fill them and the ones
// that let them go. Buffers of every size made on one thread and freed on
// another leave the making thread's heap scattered with free pieces that
// stay resident (about as much again as was held); blocks of one size that
// go back to one store are used again instead.
//
// Promises:
// - Store::take adds blocks to a list, idle ones first, in one lock;
//   Store::give wipes the first `used` bytes of a list's blocks and keeps at
//   most kIdleBlocks idle (the others go back to the heap, outside the lock).
// - HeldBytes appends and copies out bytes across its blocks; its blocks go
//   back to its store (or to the heap without one), wiped up to its size,
//   when it is cleared, assigned or goes. reserve takes all the blocks a
//   size needs in one go.
// Threads: a Store from any thread (its own mutex); a HeldBytes one thread
// at a time (it may move between threads).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace qx {
namespace dao {

class HeldBytes {
  public:
    static constexpr std::size_t kBlockBytes = 4 * 1024;
    static constexpr std::size_t kIdleBlocks = 256;

    class Store {
      public:
        // Adds `count` blocks to `into`.
        void take(std::size_t count, std::vector<std::unique_ptr<char[]>>& into);
        // Takes them all back, their first `used` bytes wiped first.
        void give(std::vector<std::unique_ptr<char[]>>& blocks, std::uint64_t used);
        // How many it keeps idle now.
        std::size_t idle();

      private:
        std::mutex m_mutex;
        std::vector<std::unique_ptr<char[]>> m_idle;
    };

    explicit HeldBytes(std::shared_ptr<Store> store = nullptr) : m_store(std::move(store)) {}
    ~HeldBytes() { clear(); }
    HeldBytes(HeldBytes&& other) noexcept;
    HeldBytes& operator=(HeldBytes&& other) noexcept;
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;

    // Room for `size` bytes in all.
    void reserve(std::uint64_t size);
    void append(const char* bytes, std::size_t count);
    // Copies up to `count` bytes from `at` on; answers how many.
    std::size_t copy(std::uint64_t at, char* into, std::size_t count) const;
    std::uint64_t size() const { return m_size; }
    void clear();

  private:
    std::shared_ptr<Store> m_store;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::uint64_t m_size = 0;
};

} // namespace dao
} // namespace qx
