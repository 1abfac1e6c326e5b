// Which session name and number each file of a directory gets: a table of
// directories, each file with the owner and number that the host that wrote
// it gave it, and the evidence that decides (or that nothing can).
#include "tools/lgr/read/session_resolver.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using lgr::Evidence;

// One file and the answer wanted for it. decidedBy is compared only when Check is asked to.
struct Expected {
  std::string file;
  std::string owner;
  std::int32_t number;
  Evidence decidedBy;
};

struct Case {
  const char* what;
  std::vector<Expected> files;
  // Each value is the number the name's next session would take, so a reading fits only if its
  // number is below it. A name left out is unknown to the store.
  std::map<std::string, std::int32_t> counters;  // the store's LogSession values
};

// Files for h0 and up, each name with all the given numbers. The evidence is filled in only to
// complete the struct, so these lists are checked without it.
std::vector<Expected> Fleet(int names, std::vector<int> numbers) {
  std::vector<Expected> files;
  for (int i = 0; i < names; ++i) {
    for (const int n : numbers) {
      const std::string name = "h" + std::to_string(i);
      files.push_back({name + std::to_string(n) + ".lgr", name, n, Evidence::kUndecided});
    }
  }
  return files;
}

// Resolves all the files of a case in one call, since they are evidence for each other, and
// compares the results by position: they must come in the order the names were given.
void Check(const Case& c, bool checkEvidence) {
  std::vector<std::string> names;
  for (const Expected& file : c.files) names.push_back(file.file);
  const lgr::CounterLookup counters = [&](const std::string& name) -> std::optional<std::int32_t> {
    const auto found = c.counters.find(name);
    // No value means that the store does not know the name, which is not the same as a counter of
    // 0.
    if (found == c.counters.end()) return std::nullopt;
    return found->second;
  };
  const auto resolved = lgr::ResolveSessionFileNames(names, counters);
  // The loop indexes both lists together, so different sizes end this case; the caller still goes
  // on to the next.
  ASSERT_EQ(resolved.size(), c.files.size()) << c.what;
  for (std::size_t i = 0; i < resolved.size(); ++i) {
    const Expected& expected = c.files[i];
    EXPECT_EQ(resolved[i].fileName, expected.file) << c.what;
    EXPECT_EQ(resolved[i].chosen.sessionName, expected.owner) << c.what << ": " << expected.file;
    EXPECT_EQ(resolved[i].chosen.number, expected.number) << c.what << ": " << expected.file;
    if (checkEvidence) {
      EXPECT_STREQ(lgr::EvidenceName(resolved[i].decidedBy), lgr::EvidenceName(expected.decidedBy))
          << c.what << ": " << expected.file;
      // Other readings must be kept exactly when nothing decided, since the notice to the user is
      // made from them.
      EXPECT_EQ(resolved[i].undecidedAlternatives.empty(),
                expected.decidedBy != Evidence::kUndecided)
          << c.what << ": " << expected.file;
    }
  }
}

TEST(SessionResolverTest, EachFileGoesToTheNameThatWroteIt) {
  constexpr auto kOnly = Evidence::kOnlyReading;
  constexpr auto kStore = Evidence::kStoreCounter;
  constexpr auto kWindow = Evidence::kRotationWindow;
  constexpr auto kOthers = Evidence::kOtherFiles;
  constexpr auto kUndecided = Evidence::kUndecided;
  // The rotation cases hold number 0 and the newest ten: Net 5 to 14, h4 44 to 53. Read as h44 and
  // h45, h444.lgr to h453.lgr would leave h44 without its 0, so h4 fits better. Some files are
  // listed out of order, because the order must not matter. With counters, 50 for h4 allows
  // h449.lgr as 49 but not h450.lgr as 50, which is therefore h45 number 0.
  const Case cases[] = {
      {"eco twice, then eco20 once; no store",
       {{"eco0.lgr", "eco", 0, kOnly},
        {"eco1.lgr", "eco", 1, kOnly},
        {"eco200.lgr", "eco20", 0, kWindow}},
       {}},
      {"the same with both counters in the store",
       {{"eco0.lgr", "eco", 0, kOnly},
        {"eco1.lgr", "eco", 1, kOnly},
        {"eco200.lgr", "eco20", 0, kStore}},
       {{"eco", 2}, {"eco20", 1}}},
      {"a store that knows only one of the names",
       {{"Full0.lgr", "Full", 0, kOnly}, {"Full20.lgr", "Full", 20, kStore}},
       {{"Full", 21}}},
      {"a store whose counter rules a name out",
       {{"Full0.lgr", "Full", 0, kOnly}, {"Full20.lgr", "Full2", 0, kStore}},
       {{"Full", 1}}},
      {"nothing tells: the lower number",
       {{"Full0.lgr", "Full", 0, kOnly}, {"Full20.lgr", "Full2", 0, kUndecided}},
       {}},
      {"a gap from rotation: Net 0 and 5 to 14 (Net10.lgr is also Net1 0)",
       {{"Net0.lgr", "Net", 0, kOnly},
        {"Net5.lgr", "Net", 5, kOnly},
        {"Net9.lgr", "Net", 9, kOnly},
        {"Net10.lgr", "Net", 10, kWindow},
        {"Net11.lgr", "Net", 11, kWindow},
        {"Net14.lgr", "Net", 14, kWindow},
        {"Net13.lgr", "Net", 13, kWindow},
        {"Net12.lgr", "Net", 12, kWindow},
        {"Net6.lgr", "Net", 6, kOnly},
        {"Net7.lgr", "Net", 7, kOnly},
        {"Net8.lgr", "Net", 8, kOnly}},
       {}},
      {"h4 at 53: its files 50 to 53 are h45's names",
       {{"h40.lgr", "h4", 0, kOthers},
        {"h444.lgr", "h4", 44, kOthers},
        {"h449.lgr", "h4", 49, kWindow},
        {"h450.lgr", "h4", 50, kWindow},
        {"h453.lgr", "h4", 53, kWindow},
        {"h445.lgr", "h4", 45, kWindow},
        {"h446.lgr", "h4", 46, kWindow},
        {"h447.lgr", "h4", 47, kWindow},
        {"h448.lgr", "h4", 48, kWindow},
        {"h451.lgr", "h4", 51, kWindow},
        {"h452.lgr", "h4", 52, kWindow}},
       {}},
      // h440..h449 are h4 40..49 or h44 0..9, and both fit: only the store
      // can tell. Undecided, each goes to the longer name.
      {"h4 at 49 and h45 at 3, no store",
       {{"h40.lgr", "h4", 0, kOthers},
        {"h440.lgr", "h44", 0, kUndecided},
        {"h441.lgr", "h44", 1, kUndecided},
        {"h442.lgr", "h44", 2, kUndecided},
        {"h443.lgr", "h44", 3, kUndecided},
        {"h444.lgr", "h44", 4, kUndecided},
        {"h445.lgr", "h44", 5, kUndecided},
        {"h446.lgr", "h44", 6, kUndecided},
        {"h447.lgr", "h44", 7, kUndecided},
        {"h448.lgr", "h44", 8, kUndecided},
        {"h449.lgr", "h44", 9, kUndecided},
        {"h450.lgr", "h45", 0, kUndecided},
        {"h451.lgr", "h45", 1, kUndecided},
        {"h452.lgr", "h45", 2, kUndecided},
        {"h453.lgr", "h45", 3, kUndecided}},
       {}},
      {"h4 at 49 and h45 at 3, with their counters",
       {{"h40.lgr", "h4", 0, kStore},
        {"h440.lgr", "h4", 40, kStore},
        {"h441.lgr", "h4", 41, kStore},
        {"h442.lgr", "h4", 42, kStore},
        {"h443.lgr", "h4", 43, kStore},
        {"h444.lgr", "h4", 44, kStore},
        {"h445.lgr", "h4", 45, kStore},
        {"h446.lgr", "h4", 46, kStore},
        {"h447.lgr", "h4", 47, kStore},
        {"h448.lgr", "h4", 48, kStore},
        {"h449.lgr", "h4", 49, kStore},
        {"h450.lgr", "h45", 0, kStore},
        {"h451.lgr", "h45", 1, kStore},
        {"h452.lgr", "h45", 2, kStore},
        {"h453.lgr", "h45", 3, kStore}},
       {{"h4", 50}, {"h45", 4}}},
  };
  for (const Case& c : cases) Check(c, true);
}

// Only names and numbers are checked here, for 600 files, once without any counter and once with
// all of them.
TEST(SessionResolverTest, AFleetOfTwoHundredNamesSharingADirectory) {
  // h0 ... h199, each with sessions 0 to 2: h110.lgr is h1 10, h11 0 or
  // h 110, and no store to ask.
  Check({"fleet, no store", Fleet(200, {0, 1, 2}), {}}, false);
  std::map<std::string, std::int32_t> counters;
  // Sessions 0 to 2 exist, so each counter stands at 3. That rules out h1 number 10 for h110.lgr
  // and leaves h11 number 0.
  for (int i = 0; i < 200; ++i) counters["h" + std::to_string(i)] = 3;
  Check({"fleet, every counter in the store", Fleet(200, {0, 1, 2}), counters}, false);
}

TEST(SessionResolverTest, AnUndecidedFileIsToldWithBothReadings) {
  // The lookup knows no name, so nothing but the two file names can decide, and for Full20.lgr
  // they do not.
  const auto resolved = lgr::ResolveSessionFileNames(
      {"Full0.lgr", "Full20.lgr"}, [](const std::string&) { return std::nullopt; });
  ASSERT_EQ(resolved.size(), 2u);
  // Index 1 is Full20.lgr, as the results keep the order of the input. The path is passed
  // separately, so the notice can show it with its directory.
  const std::string notice = lgr::UndecidedNotice("DIR/Full20.lgr", resolved[1]);
  // Only the beginning is compared; the notice may go on after the two readings.
  EXPECT_EQ(
      notice.rfind("DIR/Full20.lgr: read as session 'Full2' number 0; could also be 'Full' number 20",
                   0),
      0u)
      << notice;
}

}  // namespace
