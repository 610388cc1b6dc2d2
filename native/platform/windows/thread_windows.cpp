#include "platform/thread.h"

#include <windows.h>

#include <memory>
#include <utility>

#include "platform/faults.h"
#include "platform/windows/wide_text.h"

namespace vendaro::platform {
namespace {

struct Start {
  std::function<void()> body;
  std::string name;
};

// SetThreadDescription is newer than some supported systems: looked up.
void name_thread(const std::string& name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  auto set = reinterpret_cast<SetDescription>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
  if (set != nullptr) set(GetCurrentThread(), windows::wide(name).c_str());
}

DWORD WINAPI thread_main(void* raw) {
  std::unique_ptr<Start> start(static_cast<Start*>(raw));
  if (!start->name.empty()) name_thread(start->name);
  start->body();
  return 0;
}

HANDLE start_thread(std::function<void()> body, const ThreadOptions& options, std::error_code& ec) {
  if (const int code = faults::thread_start_failure()) {
    ec = {code, std::system_category()};
    return nullptr;
  }
  auto start = std::make_unique<Start>(Start{std::move(body), options.name});
  HANDLE thread = CreateThread(nullptr, options.stack_size, thread_main, start.get(),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) {
    ec = {static_cast<int>(GetLastError()), std::system_category()};
    return nullptr;
  }
  start.release();
  return thread;
}

}  // namespace

std::error_code spawn_detached(std::function<void()> body, const ThreadOptions& options) {
  std::error_code ec;
  if (HANDLE thread = start_thread(std::move(body), options, ec)) CloseHandle(thread);
  return ec;
}

std::error_code run_on_thread_and_join(std::function<void()> body, const ThreadOptions& options) {
  std::error_code ec;
  HANDLE thread = start_thread(std::move(body), options, ec);
  if (thread == nullptr) return ec;
  if (WaitForSingleObject(thread, INFINITE) != WAIT_OBJECT_0)
    ec = {static_cast<int>(GetLastError()), std::system_category()};
  CloseHandle(thread);
  return ec;
}

}  // namespace vendaro::platform
