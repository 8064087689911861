// Finding and starting a program beside this one: the directory it lives in, and on Windows the
// command line that carries each argument over unchanged.
#include "platform/exec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

TEST(Exec, OwnDirectoryHoldsTheRunningProgram) {
  const std::string dir = platform::own_directory();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(dir.back() == '/' || dir.back() == '\\') << dir;
  const std::string program = dir + platform::program_file("platform_tests");
  const std::u8string utf8(reinterpret_cast<const char8_t*>(program.data()), program.size());
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(utf8))) << program;
}

#ifdef _WIN32
// Each argument quoted and the line split again as the started program splits it.
TEST(Exec, QuotedArgumentsComeBackWhole) {
  const std::vector<std::wstring> args = {
      L"glyphkit-edit",
      L"plain",
      L"",
      L"two words",
      L"tab\there",
      L"say \"hi\"",
      L"\"",
      L"ends\\",
      L"C:\\Program Files\\fonts\\",
      L"back\\\"slash",
      L"back\\\\\"slashes",
      L"a\\\\b c",
      L"\u00e4 \u0436 \u6f22.fon",
  };
  std::wstring line;
  for (const std::wstring& a : args)
    line += (line.empty() ? L"" : L" ") + platform::quote_argument(a);
  int n = 0;
  wchar_t** split = CommandLineToArgvW(line.c_str(), &n);
  ASSERT_NE(split, nullptr);
  std::vector<std::wstring> got(split, split + n);
  LocalFree(split);
  EXPECT_EQ(got, args);
}
#endif

}  // namespace
