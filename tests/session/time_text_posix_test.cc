// The header's date and time on POSIX: the pictures in the C locale, and the
// month name of the user's LC_TIME locale, taken from the environment
// without touching the process's own locale.
#include <locale.h>
#include <time.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

#include "tests/session/session_fixture.h"

namespace session_testing {
namespace {

class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    setenv(name, value, 1);
  }
  ~ScopedVariable() {
    if (previous_) {
      setenv(name_, previous_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

const std::regex kEnglishHeader("^[1-9][0-9]? [A-Z][a-z]{2} [0-9]{4} - [0-2][0-9]:[0-5][0-9]\n$");

TEST_F(SessionTest, TheHeaderFollowsThePicturesInAnEnglishLocale) {
  const ScopedVariable locale("LC_ALL", "C");
  ASSERT_TRUE(Open("Net"));
  ASSERT_EQ(logger.calls.size(), 1u);
  EXPECT_TRUE(std::regex_match(logger.calls[0].text, kEnglishHeader)) << logger.calls[0].text;
}

// Compiles de_DE into a private directory that LOCPATH points glibc to;
// nothing when the machine has no locale sources.
std::optional<std::string> CompileGermanLocale(const std::string& directory) {
  const std::string command = "localedef -i de_DE -f UTF-8 " + directory +
                              "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  return std::string("de_DE.UTF-8");
}

TEST_F(SessionTest, TheMonthIsNamedInTheEnvironmentsTimeLocale) {
  const std::optional<std::string> german = CompileGermanLocale(directory.path());
  if (!german) GTEST_SKIP() << "localedef cannot build de_DE here";
  const std::string processLocale = setlocale(LC_ALL, nullptr);
  const ScopedVariable path("LOCPATH", directory.path().c_str());
  const ScopedVariable all("LC_ALL", german->c_str());
  ASSERT_TRUE(Open("Net"));
  ASSERT_EQ(logger.calls.size(), 1u);
  const char* const months[] = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                                "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  EXPECT_NE(logger.calls[0].text.find(std::string(" ") + months[local.tm_mon] + " "),
            std::string::npos)
      << logger.calls[0].text;
  EXPECT_EQ(setlocale(LC_ALL, nullptr), processLocale);
}

}  // namespace
}  // namespace session_testing
