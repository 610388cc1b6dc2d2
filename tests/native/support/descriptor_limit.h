#pragma once
// Lowers this process's descriptor limit for one test and puts it back.
#include <sys/resource.h>

#include <stdexcept>

namespace vendaro::test {

class LowDescriptorLimit {
 public:
  explicit LowDescriptorLimit(rlim_t limit) {
    if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0) throw std::runtime_error("getrlimit failed");
    rlimit low = saved_;
    low.rlim_cur = limit;
    if (::setrlimit(RLIMIT_NOFILE, &low) != 0) throw std::runtime_error("setrlimit failed");
  }
  ~LowDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  LowDescriptorLimit(const LowDescriptorLimit&) = delete;
  LowDescriptorLimit& operator=(const LowDescriptorLimit&) = delete;

  // The limit as it was.
  const rlimit& saved() const { return saved_; }

 private:
  rlimit saved_{};
};

}  // namespace vendaro::test
