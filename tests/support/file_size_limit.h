#pragma once

// A write that fails part-way, the honest way: while a FileSizeLimit lives,
// this process may not make any file longer than the limit, so a write
// that crosses it fails with EFBIG after the bytes before it went to disk,
// as a disk that fills up does. SIGXFSZ is ignored meanwhile, so the
// failure reaches the writer as an error instead of ending the process.

#include <sys/resource.h>

#include <csignal>

namespace kestrin::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        active_ = getrlimit(RLIMIT_FSIZE, &saved_) == 0;
        if (active_) {
            rlimit limited = saved_;
            limited.rlim_cur = bytes;
            active_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
        }
    }
    ~FileSizeLimit()
    {
        if (active_)
            setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool active() const { return active_; }

private:
    rlimit saved_{};
    bool active_ = false;
    void (*previous_handler_)(int) = SIG_DFL;
};

} // namespace kestrin::test
