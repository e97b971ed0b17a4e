#pragma once
// Streams for the transfer tests of the online client: an input stream over
// bytes held in memory and an output stream that keeps what it receives,
// each with a hook called before every read or write (to throw, to wait, to
// signal), and a latch to hand a moment from one thread to another.

#include "dao/IInputStream.h"
#include "dao/IOutputStream.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qx {
namespace test {

// Opened once; wait() answers whether it opened within the bound.
class Latch {
  public:
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool wait(std::chrono::seconds bound = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, bound, [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

class BytesInput : public dao::IInputStream {
  public:
    explicit BytesInput(std::string bytes) : bytes_(std::move(bytes)) {}

    // Called with the number of the read (1 for the first) before it reads.
    std::function<void(int)> beforeRead;
    int reads = 0;

    int read(char* buffer, int count) override
    {
        ++reads;
        if (beforeRead)
            beforeRead(reads);
        if (position_ >= bytes_.size())
            return -1;
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), bytes_.size() - position_);
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return static_cast<int>(n);
    }
    unsigned long getSize() const override { return bytes_.size(); }

  private:
    std::string bytes_;
    std::size_t position_ = 0;
};

class KeepingOutput : public dao::IOutputStream {
  public:
    // Called with the number of the write (1 for the first) before it writes.
    std::function<void(int)> beforeWrite;
    std::string bytes;
    std::vector<std::size_t> writes; // the size of every write that went through
    bool keep = true;                // false: count only
    unsigned long long count = 0;

    int write(const char* data, int size) override
    {
        if (beforeWrite)
            beforeWrite(static_cast<int>(writes.size()) + 1);
        if (keep)
            bytes.append(data, static_cast<std::size_t>(size));
        count += static_cast<unsigned long long>(size);
        writes.push_back(static_cast<std::size_t>(size));
        return size;
    }
    void stop() override {}
    std::string getLastStreamSHA256() const override { return std::string(); }
    std::string getLastStreamMD5() const override { return std::string(); }
};

} // namespace test
} // namespace qx
