#include "platform/files.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/os_error.h"
#include "platform/paths.h"
#include "platform/read_file.h"

namespace vendaro::platform {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TempFolder {
  fs::path path = user_temp_dir() / ("vendaro-test-" + std::to_string(GetCurrentProcessId()));
  TempFolder() { fs::create_directories(path); }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

TEST(Files, WritesTheWholeFileAndTruncatesALongerOne) {
  TempFolder dir;
  const fs::path file = dir.path / L"pairing \u00e9.json";
  for (auto durability : {Durability::ordinary, Durability::synced}) {
    ASSERT_FALSE(write_whole_file(file, std::string(5000, 'x'), durability));
    ASSERT_FALSE(write_whole_file(file, std::string("{\r\n}\0", 5), durability));
    EXPECT_EQ(read(file), std::string("{\r\n}\0", 5));
  }
}

TEST(Files, ATemporaryFileIsMadeAnewInAPrivateFolder) {
  TempFolder dir;
  const fs::path folder = dir.path / "data" / "com.merivo.vendaro";
  ASSERT_FALSE(make_private_folder(folder));
  ASSERT_FALSE(make_private_folder(folder));  // already there
  const fs::path file = folder / "pairing.tmp";
  ASSERT_FALSE(write_whole_file(file, std::string(5000, 'x')));
  ASSERT_FALSE(write_new_file(file, "{}", Durability::synced));
  EXPECT_EQ(read(file), "{}");
  const auto error = write_new_file(dir.path / "missing" / "settings.tmp", "{}");
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("(os error 3)"), std::string::npos) << *error;
}

// The program's own files are read only when they are regular files within
// the size given: a pipe, a device or a folder is refused at once.
TEST(Files, ReadsOnlyARegularFileWithinTheLimit) {
  TempFolder dir;
  const fs::path file = dir.path / L"settings \u00e9.json";
  ASSERT_FALSE(write_whole_file(file, std::string("{\r\n}\0", 5)));
  EXPECT_EQ(read_regular_file(file, 5), std::string("{\r\n}\0", 5));
  std::error_code ec;
  EXPECT_EQ(read_regular_file(file, 4, Links::follow, &ec), std::nullopt);
  EXPECT_EQ(ec.value(), ERROR_FILE_TOO_LARGE);
  EXPECT_EQ(read_regular_file(dir.path, 100), std::nullopt);
  EXPECT_EQ(read_regular_file(L"NUL", 100, Links::follow, &ec), std::nullopt);
  EXPECT_EQ(ec.value(), ERROR_INVALID_FUNCTION);

  const std::wstring pipe_name = L"\\\\.\\pipe\\vendaro-test-" + std::to_wstring(GetCurrentProcessId());
  HANDLE server = CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                   4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  EXPECT_EQ(read_regular_file(pipe_name, 100, Links::follow, &ec), std::nullopt);
  EXPECT_EQ(ec.value(), ERROR_INVALID_FUNCTION);
  CloseHandle(server);
}

TEST(Files, FailureGivesTheSystemText) {
  TempFolder dir;
  const auto error = write_whole_file(dir.path / "missing" / "settings.json", "{}");
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("(os error 3)"), std::string::npos) << *error;
}

TEST(OsError, SystemMessageThenTheCode) {
  const std::string text = os_error_text(5);
  EXPECT_TRUE(text.ends_with(" (os error 5)")) << text;
  EXPECT_GT(text.size(), std::string(" (os error 5)").size());
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(os_error_text(std::error_code(5, std::system_category())), text);
  SetLastError(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(last_os_error_text(), os_error_text(2));
}

TEST(Env, ReadsVariablesAsUtf8) {
  SetEnvironmentVariableW(L"VENDARO_TEST_VALUE", L"C:\\Users\\J\u00f6rg\\AppData\\Local");
  SetEnvironmentVariableW(L"VENDARO_TEST_EMPTY", L"");
  SetEnvironmentVariableW(L"VENDARO_TEST_UNSET", nullptr);
  const std::wstring long_value(5000, L'v');
  SetEnvironmentVariableW(L"VENDARO_TEST_LONG", long_value.c_str());
  EXPECT_EQ(env_var("VENDARO_TEST_VALUE"), "C:\\Users\\J\xc3\xb6rg\\AppData\\Local");
  EXPECT_EQ(env_var("VENDARO_TEST_EMPTY"), "");
  EXPECT_EQ(env_var("VENDARO_TEST_UNSET"), std::nullopt);
  EXPECT_EQ(env_var("VENDARO_TEST_LONG"), std::string(5000, 'v'));
}

TEST(Paths, ProgramAndTemporaryFolder) {
  const auto exe = current_exe_path();
  ASSERT_TRUE(exe);
  EXPECT_EQ(exe->filename(), "platform_windows_tests.exe");
  EXPECT_TRUE(fs::is_regular_file(*exe));
  EXPECT_TRUE(fs::is_directory(user_temp_dir()));
}

}  // namespace
}  // namespace vendaro::platform
