// The header's date and time on POSIX: the pictures in the C locale, and the
// month name of the user's LC_TIME locale, taken from the environment
// without touching the process's own locale.
#include <gtest/gtest.h>
#include <locale.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "tests/session/session_fixture.h"
#include "tests/support/scoped_variable_posix.h"

namespace session_testing {
namespace {

using testing_support::ScopedVariable;

const std::regex kEnglishHeader("^[1-9][0-9]? [A-Z][a-z]{2} [0-9]{4} - [0-2][0-9]:[0-5][0-9]\n$");

TEST_F(SessionTest, TheHeaderFollowsThePicturesInAnEnglishLocale) {
  const ScopedVariable locale("LC_ALL", "C");
  ASSERT_TRUE(Open("Net"));
  ASSERT_EQ(logger.calls.size(), 1u);
  EXPECT_TRUE(std::regex_match(logger.calls[0].text, kEnglishHeader)) << logger.calls[0].text;
}

// A locale of its own whose months are named Xa1 to Xb2, compiled into
// directory for LOCPATH; nothing when this machine cannot compile locales.
constexpr char kLocaleSource[] = R"(LC_CTYPE
copy "POSIX"
END LC_CTYPE
LC_TIME
abday "Su";"Mo";"Tu";"We";"Th";"Fr";"Sa"
day "Su";"Mo";"Tu";"We";"Th";"Fr";"Sa"
abmon "Xa1";"Xa2";"Xa3";"Xa4";"Xa5";"Xa6";"Xa7";"Xa8";"Xa9";"Xb0";"Xb1";"Xb2"
mon "Xa1";"Xa2";"Xa3";"Xa4";"Xa5";"Xa6";"Xa7";"Xa8";"Xa9";"Xb0";"Xb1";"Xb2"
d_t_fmt "%a %b %e %H:%M:%S %Y"
d_fmt "%m/%d/%y"
t_fmt "%H:%M:%S"
am_pm "AM";"PM"
t_fmt_ampm "%I:%M:%S %p"
END LC_TIME
)";
constexpr char kLocaleName[] = "xx_XX";

bool CompileLocale(const std::string& directory) {
  testing_support::WriteWholeFile(directory + "/source", kLocaleSource);
  const std::string command = "localedef -c -i " + directory + "/source -f ANSI_X3.4-1968 " +
                              directory + "/" + kLocaleName + " >/dev/null 2>&1";
  std::system(command.c_str());
  return std::filesystem::is_directory(directory + "/" + kLocaleName);
}

TEST_F(SessionTest, TheMonthIsNamedInTheEnvironmentsTimeLocale) {
  testing_support::ScratchDirectory locales;
  if (!CompileLocale(locales.path())) GTEST_SKIP() << "localedef cannot compile locales here";
  const std::string processLocale = setlocale(LC_ALL, nullptr);
  const ScopedVariable path("LOCPATH", locales.path().c_str());
  const ScopedVariable all("LC_ALL", kLocaleName);
  ASSERT_TRUE(Open("Net"));
  ASSERT_EQ(logger.calls.size(), 1u);
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  const std::string month = local.tm_mon < 9 ? "Xa" + std::to_string(local.tm_mon + 1)
                                             : "Xb" + std::to_string(local.tm_mon - 9);
  EXPECT_TRUE(std::regex_match(
      logger.calls[0].text,
      std::regex("^[1-9][0-9]? " + month + " [0-9]{4} - [0-2][0-9]:[0-5][0-9]\n$")))
      << logger.calls[0].text;
  EXPECT_EQ(setlocale(LC_ALL, nullptr), processLocale);
}

}  // namespace
}  // namespace session_testing
