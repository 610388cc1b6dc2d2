#pragma once
// A failure of the platform layer (platform/faults.h) for one scope of a test.
#include "platform/faults.h"

namespace vendaro::test {

class Fault {
 public:
  Fault(void (*set)(int), int code) : set_(set) { set_(code); }
  ~Fault() { set_(0); }
  Fault(const Fault&) = delete;
  Fault& operator=(const Fault&) = delete;

 private:
  void (*set_)(int);
};

}  // namespace vendaro::test
