/*
 * Runs the Windows platform layer against real files, a real pipe and the real environment:
 * writing, replacing and reading files, then error texts, variables and paths. The write functions
 * return an error text on failure and nothing on success, so ASSERT_FALSE around one means that it
 * worked. File tests work inside a TempFolder, which is removed at the end of the test, and
 * failures are injected through Fault, which lifts them at the end of its scope.
 */
#include "platform/files.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "platform/faults.h"
#include "platform/os_error.h"
#include "platform/paths.h"
#include "platform/read_file.h"

namespace vendaro::platform {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps \r\n as it is on disk. A file that cannot be opened reads as an empty string.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The process id keeps test programs that run at the same time apart. Tests within one process get
// the same path, so each relies on the one before having removed it.
struct TempFolder {
  fs::path path = user_temp_dir() / ("vendaro-test-" + std::to_string(GetCurrentProcessId()));
  TempFolder() { fs::create_directories(path); }
  ~TempFolder() {
    std::error_code ec;
    // The error_code overload does not throw on a file system error, which matters in a
    // destructor: an exception leaving it would end the program.
    fs::remove_all(path, ec);
  }
};

TEST(Files, WritesTheWholeFileAndTruncatesALongerOne) {
  TempFolder dir;
  const fs::path file = dir.path / L"pairing \u00e9.json";
  for (auto durability : {Durability::ordinary, Durability::synced}) {
    ASSERT_FALSE(write_whole_file(file, std::string(5000, 'x'), durability));
    // The length 5 counts the closing NUL. The read below shows that it and \r\n arrive unchanged
    // and that none of the 5000 x remain.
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
  // A longer leftover is already at this name. write_new_file must still succeed, and only its two
  // bytes may remain.
  ASSERT_FALSE(write_whole_file(file, std::string(5000, 'x')));
  ASSERT_FALSE(write_new_file(file, "{}", Durability::synced));
  EXPECT_EQ(read(file), "{}");
  const auto error = write_new_file(dir.path / "missing" / "settings.tmp", "{}");
  ASSERT_TRUE(error);
  // Code 3 is ERROR_PATH_NOT_FOUND: the missing parent folder is reported, not created.
  EXPECT_NE(error->find("(os error 3)"), std::string::npos) << *error;
}

// The program's own files are read only when they are regular files within
// the size given: a pipe, a device or a folder is refused at once.
TEST(Files, ReadsOnlyARegularFileWithinTheLimit) {
  TempFolder dir;
  const fs::path file = dir.path / L"settings \u00e9.json";
  ASSERT_FALSE(write_whole_file(file, std::string("{\r\n}\0", 5)));
  // The limit is inclusive: the file has 5 bytes, so 5 reads it whole and 4 gives
  // ERROR_FILE_TOO_LARGE instead of a shortened text.
  EXPECT_EQ(read_regular_file(file, 5), std::string("{\r\n}\0", 5));
  std::error_code ec;
  EXPECT_EQ(read_regular_file(file, 4, Links::follow, &ec), std::nullopt);
  EXPECT_EQ(ec.value(), ERROR_FILE_TOO_LARGE);
  EXPECT_EQ(read_regular_file(dir.path, 100), std::nullopt);
  EXPECT_EQ(read_regular_file(L"NUL", 100, Links::follow, &ec), std::nullopt);
  EXPECT_EQ(ec.value(), ERROR_INVALID_FUNCTION);

  const std::wstring pipe_name = L"\\\\.\\pipe\\vendaro-test-" + std::to_wstring(GetCurrentProcessId());
  // Nothing is written to this pipe, so a reader that did not check the kind of file first would
  // block and hang the test.
  HANDLE server = CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                   4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  EXPECT_EQ(read_regular_file(pipe_name, 100, Links::follow, &ec), std::nullopt);
  EXPECT_EQ(ec.value(), ERROR_INVALID_FUNCTION);
  CloseHandle(server);
}

// A failure of the platform layer for one scope (platform/faults.h).
struct Fault {
  void (*set)(int);
  Fault(void (*set_it)(int), int code) : set(set_it) { set(code); }
  // Without this call the failure would last into the code after the scope, and into later tests.
  ~Fault() { set(0); }
};

// A save replaces its target through a temporary file, and when any step
// fails, no temporary file is left behind and the failure is said.
TEST(Files, AReplacedFileLeavesNoTemporaryFileWhateverFails) {
  TempFolder dir;
  const fs::path target = dir.path / L"owed \u00e9.json";
  const fs::path temp = dir.path / L"owed \u00e9.tmp";
  // The first save finds no target and the second finds one, so the move has to work both ways.
  ASSERT_FALSE(replace_file(target, temp, "first"));
  ASSERT_FALSE(replace_file(target, temp, "second"));
  EXPECT_EQ(read(target), "second");
  EXPECT_FALSE(fs::exists(temp));

  const std::string io_error = os_error_text(ERROR_IO_DEVICE);
  {
    // The new file cannot be flushed to disk: the target stays as it was.
    Fault fault(faults::fail_file_flushes, ERROR_IO_DEVICE);
    // The flush comes before the move, which is why a failure here leaves "second" in the target.
    EXPECT_EQ(replace_file(target, temp, "third"), io_error);
    EXPECT_EQ(write_new_file(temp, "third", Durability::synced), io_error);
    EXPECT_EQ(read(target), "second");
    EXPECT_FALSE(fs::exists(temp));
  }
  {
    // The move is made write-through: nothing after it undoes the save.
    Fault fault(faults::fail_folder_flushes, ERROR_IO_DEVICE);
    EXPECT_FALSE(replace_file(target, temp, "fourth"));
    EXPECT_EQ(read(target), "fourth");
    EXPECT_FALSE(fs::exists(temp));
  }
  // A folder in the target's place: the move fails.
  const fs::path folder = dir.path / "settings.json";
  // The folder is not empty, so the last check can show that the failed move left its contents
  // alone.
  fs::create_directories(folder / "inside");
  const auto error = replace_file(folder, dir.path / "settings.tmp", "{}");
  ASSERT_TRUE(error);
  // Code 5 is ERROR_ACCESS_DENIED, which Windows gives for a move onto a folder.
  EXPECT_TRUE(error->ends_with(" (os error 5)")) << *error;
  EXPECT_FALSE(fs::exists(dir.path / "settings.tmp"));
  EXPECT_TRUE(fs::is_directory(folder / "inside"));

  // The same two names work again once the faults are lifted, so the earlier failures left nothing
  // in the way.
  EXPECT_FALSE(replace_file(target, temp, "fifth"));
  EXPECT_EQ(read(target), "fifth");
}

// Only a name that is not there at all is nothing; a link is something,
// wherever it leads.
TEST(Files, NothingIsNamedOnlyWhereNoFileFolderOrLinkIs) {
  TempFolder dir;
  EXPECT_TRUE(nothing_named(dir.path / "owed.json"));
  // With the parent missing too, Windows reports path not found instead of file not found; both
  // must count as nothing.
  EXPECT_TRUE(nothing_named(dir.path / "missing" / "owed.json"));
  ASSERT_FALSE(write_whole_file(dir.path / "owed.json", "{}"));
  EXPECT_FALSE(nothing_named(dir.path / "owed.json"));
  EXPECT_FALSE(nothing_named(dir.path));
  const fs::path link = dir.path / "link.json";
  // Wine answers that it made the link, and makes none.
  WIN32_FIND_DATAW listed;
  // The link's target is never created, so a check that followed the link would find nothing.
  // FindFirstFileW lists the link itself, and if there is none, FindClose fails on the invalid
  // handle and made is false.
  const bool made = CreateSymbolicLinkW(link.c_str(), (dir.path / "storage" / "owed.json").c_str(),
                                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
                    FindClose(FindFirstFileW((dir.path / L"link.*").c_str(), &listed));
  if (!made) GTEST_SKIP() << "this system made no symbolic link";
  EXPECT_FALSE(nothing_named(dir.path / "link.json"));
  EXPECT_EQ(read_regular_file(dir.path / "link.json", 100), std::nullopt);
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
  // Windows ends its system messages with a line break, which has to be removed before the code is
  // added.
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
  // On Windows system_category holds Win32 codes, so both overloads must give the same text for 5.
  EXPECT_EQ(os_error_text(std::error_code(5, std::system_category())), text);
  SetLastError(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(last_os_error_text(), os_error_text(2));
}

TEST(Env, ReadsVariablesAsUtf8) {
  SetEnvironmentVariableW(L"VENDARO_TEST_VALUE", L"C:\\Users\\J\u00f6rg\\AppData\\Local");
  SetEnvironmentVariableW(L"VENDARO_TEST_EMPTY", L"");
  // A null value deletes the variable, while "" above keeps it with no text.
  // GetEnvironmentVariableW returns 0 for both, so env_var needs more than the length to tell them
  // apart.
  SetEnvironmentVariableW(L"VENDARO_TEST_UNSET", nullptr);
  // Far longer than MAX_PATH, so a buffer of that size would not hold it.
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
  // Tied to the name of the test executable: renaming the program means changing this line too.
  EXPECT_EQ(exe->filename(), "platform_windows_tests.exe");
  EXPECT_TRUE(fs::is_regular_file(*exe));
  EXPECT_TRUE(fs::is_directory(user_temp_dir()));
}

}  // namespace
}  // namespace vendaro::platform
