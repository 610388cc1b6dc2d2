#pragma once
#include <filesystem>

namespace vendaro::relay {

// Body of the relay thread: builds the relay's run time and serves
// 127.0.0.1:7421 with the given data folder until the process ends.
void relay_thread(std::filesystem::path data_dir);

}  // namespace vendaro::relay
