#include "tools/lgr/read/session_resolver.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "format/path_join.h"
#include "format/session_file.h"
#include "settings/registry_keys.h"
#include "tools/lgr/read/settings_key.h"

namespace lgr {
namespace {

using format::kRotationWindow;

// Company that rule 3 counts: file 0 of the name weighs as much as both
// neighbours, since rotation never deletes it.
constexpr int kZeroWeight = 2;
constexpr int kNeighbourWeight = 1;

class Resolver {
 public:
  Resolver(const std::vector<std::string>& fileNames, const CounterLookup& counters,
           const std::string& prefix)
      : counters_(counters), prefix_(prefix) {
    for (const std::string& fileName : fileNames) {
      const auto parsed = format::SessionFileNameReadings(fileName);
      if (parsed.empty()) continue;
      FileResolution file;
      file.fileName = fileName;
      for (const auto& reading : parsed) {
        file.readings.push_back(SessionReading{prefix + reading.sessionName, reading.number});
      }
      const std::size_t index = answer_.size();
      answer_.push_back(file);
      for (const SessionReading& reading : answer_.back().readings) {
        byReading_[reading] = index;
        byName_[reading.sessionName].push_back(reading);
      }
      if (file.readings.size() == 1) {
        Decide(index, file.readings.front(), Evidence::kOnlyReading);
      } else {
        open_[index] = file.readings;
      }
    }
  }

  std::vector<FileResolution> Run() {
    ApplyStore();
    for (;;) {
      ApplyWindow();
      if (open_.empty() || !DecideClearest()) break;
    }
    for (const auto& [index, open] : open_) {
      // The longest name: a low number is what most names have, and a name
      // whose file this is alone is a new one's session 0.
      const SessionReading pick = open.back();
      FileResolution& file = answer_[index];
      file.chosen = pick;
      file.decidedBy = Evidence::kUndecided;
      for (const SessionReading& other : open) {
        if (!(other == pick)) file.undecidedAlternatives.push_back(other);
      }
    }
    return answer_;
  }

 private:
  struct ReadingLess {
    bool operator()(const SessionReading& a, const SessionReading& b) const {
      return std::tie(a.sessionName, a.number) < std::tie(b.sessionName, b.number);
    }
  };

  void Decide(std::size_t index, const SessionReading& reading, Evidence evidence) {
    FileResolution& file = answer_[index];
    file.chosen = reading;
    file.decidedBy = evidence;
    decided_[index] = reading;
    Unsettle(index);
    if (reading.number >= 1) {
      positives_[reading.sessionName].insert(reading.number);
      windowChanged_.insert(reading.sessionName);
    }
  }

  // Narrows a candidate to the readings keep accepts, unless it would accept
  // none (then the evidence contradicts itself and says nothing). Answers
  // whether the candidate is now decided.
  template <typename Keep>
  bool Narrow(std::size_t index, std::vector<SessionReading>& open, Evidence evidence, Keep keep) {
    std::vector<SessionReading> kept;
    for (const SessionReading& reading : open) {
      if (keep(reading)) kept.push_back(reading);
    }
    if (kept.empty() || kept.size() == open.size()) return false;
    open = kept;
    Unsettle(index);
    if (kept.size() > 1) return false;
    Decide(index, kept.front(), evidence);
    return true;
  }

  // Runs step on every open file in file order; a step that answers true
  // has decided it.
  template <typename Step>
  void ForEachOpen(Step step) {
    for (auto file = open_.begin(); file != open_.end();) {
      if (step(file->first, file->second)) {
        file = open_.erase(file);
      } else {
        ++file;
      }
    }
  }

  std::optional<std::int32_t> Counter(const std::string& name) {
    const auto known = counterCache_.find(name);
    if (known != counterCache_.end()) return known->second;
    return counterCache_[name] = counters_ ? counters_(name) : std::nullopt;
  }

  void ApplyStore() {
    ForEachOpen([&](std::size_t index, std::vector<SessionReading>& open) {
      // A counter of C means numbers C and above were never opened (unless
      // it was set back by hand).
      if (Narrow(index, open, Evidence::kStoreCounter, [&](const SessionReading& reading) {
            const auto counter = Counter(reading.sessionName);
            return !counter || reading.number < *counter;
          })) {
        return true;
      }
      return Narrow(index, open, Evidence::kStoreCounter, [&](const SessionReading& reading) {
        return Counter(reading.sessionName).has_value();
      });
    });
  }

  bool FitsWindow(const SessionReading& reading) const {
    if (reading.number < 1) return true;
    const auto known = positives_.find(reading.sessionName);
    if (known == positives_.end() || known->second.empty()) return true;
    const std::int64_t lowest = *known->second.begin();
    const std::int64_t highest = *known->second.rbegin();
    const std::int64_t number = reading.number;
    return std::max(highest, number) - std::min(lowest, number) < kRotationWindow;
  }

  // Checks the open files that have a reading of a name whose known numbers
  // grew, until no decision adds any.
  void ApplyWindow() {
    while (!windowChanged_.empty()) {
      std::set<std::size_t> affected;
      for (const std::string& name : windowChanged_) {
        for (const SessionReading& reading : byName_[name]) {
          const std::size_t index = byReading_.at(reading);
          if (open_.count(index) != 0) affected.insert(index);
        }
      }
      std::set<std::string> changed;
      changed.swap(windowChanged_);
      for (const std::string& name : changed) ClaimWindow(name);
      for (const std::size_t index : affected) {
        const auto file = open_.find(index);
        if (file == open_.end()) continue;
        if (Narrow(index, file->second, Evidence::kRotationWindow,
                   [&](const SessionReading& reading) { return FitsWindow(reading); })) {
          open_.erase(file);
        }
      }
    }
  }

  // A name whose lowest file above 0 is m > 1 has had files 1 to m - 1
  // deleted, so it was opened up to m + 9 at least: the files m to m + 9
  // that are there are all its own.
  void ClaimWindow(const std::string& name) {
    const auto known = positives_.find(name);
    if (known == positives_.end() || known->second.empty()) return;
    const std::int64_t lowest = *known->second.begin();
    if (lowest <= 1) return;
    for (std::int64_t number = lowest; number < lowest + kRotationWindow && number <= INT32_MAX;
         ++number) {
      const SessionReading reading{name, static_cast<std::int32_t>(number)};
      const auto file = byReading_.find(reading);
      if (file == byReading_.end()) continue;
      const auto open = open_.find(file->second);
      if (open == open_.end() ||
          std::find(open->second.begin(), open->second.end(), reading) == open->second.end()) {
        continue;
      }
      const std::size_t index = file->second;
      open_.erase(open);
      Decide(index, reading, Evidence::kRotationWindow);
    }
  }

  // Whether the file that reading would be is there and may be that name's:
  // decided as it, or still open to it.
  bool MayBe(const SessionReading& reading) const {
    const auto file = byReading_.find(reading);
    if (file == byReading_.end()) return false;
    const auto decided = decided_.find(file->second);
    if (decided != decided_.end()) return decided->second == reading;
    const auto open = open_.find(file->second);
    return open != open_.end() &&
           std::find(open->second.begin(), open->second.end(), reading) != open->second.end();
  }

  // Whether the name has a file other than this one that may be its.
  bool HasOtherFile(const SessionReading& reading) const {
    const auto readings = byName_.find(reading.sessionName);
    if (readings == byName_.end()) return false;
    for (const SessionReading& other : readings->second) {
      if (other.number != reading.number && MayBe(other)) return true;
    }
    return false;
  }

  int Company(const SessionReading& reading) const {
    const std::string& name = reading.sessionName;
    int score = 0;
    if (reading.number == 0) {
      if (HasOtherFile(reading)) score += kZeroWeight;
      if (MayBe({name, 1})) score += kNeighbourWeight;
      return score;
    }
    if (MayBe({name, 0})) score += kZeroWeight;
    // Below a file N >= 2 of a name lies N - 1, unless the counter skipped
    // it: its absence outweighs file 0, which only shows that the name exists.
    if (reading.number > 1) {
      score += MayBe({name, reading.number - 1}) ? kNeighbourWeight : -kZeroWeight;
    }
    if (reading.number > 0 && reading.number < INT32_MAX && MayBe({name, reading.number + 1})) {
      score += kNeighbourWeight;
    }
    return score;
  }

  // Decides the open file whose best reading has the most company over the
  // next best, the first in file order among equals. Answers false when no
  // open file has a clear lead.
  bool DecideClearest() {
    auto best = open_.end();
    int bestMargin = 0;
    for (auto file = open_.begin(); file != open_.end(); ++file) {
      const Lead& lead = LeadOf(file->first, file->second);
      if (lead.margin > bestMargin) {
        best = file;
        bestMargin = lead.margin;
      }
    }
    if (best == open_.end()) return false;
    const SessionReading reading = leads_.at(best->first).reading;
    Decide(best->first, reading, Evidence::kOtherFiles);
    open_.erase(best);
    return true;
  }

  // The best reading of an open file and its lead over the next; kept until
  // a decision about a name of its readings may change it.
  struct Lead {
    SessionReading reading;
    int margin;
  };

  const Lead& LeadOf(std::size_t index, const std::vector<SessionReading>& open) {
    const auto known = leads_.find(index);
    if (known != leads_.end()) return known->second;
    std::vector<std::pair<int, std::size_t>> scores;
    for (std::size_t r = 0; r < open.size(); ++r) scores.emplace_back(Company(open[r]), r);
    std::stable_sort(scores.begin(), scores.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // Company decides only when the others have none, and the best has some
    // or the others count against them: two readings that both fit are left
    // to the files decided later.
    const int best = scores[0].first, next = scores[1].first;
    const bool clear = best > next && next <= 0 && (best > 0 || next < 0);
    return leads_[index] =
               Lead{open[scores[0].second], clear ? scores[0].first - scores[1].first : 0};
  }

  // What a file's decision or narrowing changes: the company of the
  // readings next to each of its readings, and of the name's file 0, which
  // counts every other file (all of them, when this reading is file 0).
  void Unsettle(std::size_t index) {
    const auto unsettle = [&](const SessionReading& reading) {
      const auto file = byReading_.find(reading);
      if (file != byReading_.end()) leads_.erase(file->second);
    };
    leads_.erase(index);
    for (const SessionReading& reading : answer_[index].readings) {
      const std::string& name = reading.sessionName;
      if (reading.number == 0) {
        for (const SessionReading& other : byName_[name]) unsettle(other);
        continue;
      }
      unsettle({name, 0});
      if (reading.number > INT32_MIN) unsettle({name, reading.number - 1});
      if (reading.number < INT32_MAX) unsettle({name, reading.number + 1});
    }
  }

  const CounterLookup& counters_;
  std::string prefix_;
  std::vector<FileResolution> answer_;
  // The files still open to several readings, by their place in the answer.
  std::map<std::size_t, std::vector<SessionReading>> open_;
  std::map<SessionReading, std::size_t, ReadingLess> byReading_;
  std::map<std::string, std::vector<SessionReading>> byName_;
  std::map<std::size_t, Lead> leads_;
  std::set<std::string> windowChanged_;
  std::map<std::size_t, SessionReading> decided_;
  std::map<std::string, std::set<std::int32_t>> positives_;
  std::map<std::string, std::optional<std::int32_t>> counterCache_;
};

// The counter under one root, read without creating its key.
std::optional<std::int32_t> CounterUnder(const std::string& root, const std::string& sessionName) {
  std::string key = root;
  format::AppendPath(key, sessionName, settings::kKeySeparator);
  return StoredDword(key, settings::kLogSessionValue);
}

std::string Quoted(const SessionReading& reading) {
  return "'" + reading.sessionName + "' number " + std::to_string(reading.number);
}

}  // namespace

const char* EvidenceName(Evidence evidence) {
  switch (evidence) {
    case Evidence::kOnlyReading: return "only-reading";
    case Evidence::kStoreCounter: return "store";
    case Evidence::kRotationWindow: return "rotation-window";
    case Evidence::kOtherFiles: return "other-files";
    case Evidence::kUndecided: return "undecided";
  }
  return "undecided";
}

std::vector<FileResolution> ResolveSessionFileNames(const std::vector<std::string>& fileNames,
                                                    const CounterLookup& counters,
                                                    const std::string& namePrefix) {
  return Resolver(fileNames, counters, namePrefix).Run();
}

std::optional<std::int32_t> StoredCounter(const std::vector<std::string>& registryRoots,
                                          const std::string& sessionName) {
  std::optional<std::int32_t> largest;
  for (const std::string& root : registryRoots) {
    const auto counter = CounterUnder(root, sessionName);
    if (counter && (!largest || *counter > *largest)) largest = counter;
  }
  return largest;
}

std::vector<std::string> RegistryRootsToLookAt(const std::string& givenRoot) {
  std::vector<std::string> roots{settings::kDefaultRegistryRoot};
  std::string given = givenRoot, standard = roots.front();
  // A trailing separator names the same key.
  while (!given.empty() && given.back() == settings::kKeySeparator) given.pop_back();
  while (!standard.empty() && standard.back() == settings::kKeySeparator) standard.pop_back();
  if (!givenRoot.empty() && given != standard) roots.push_back(givenRoot);
  return roots;
}

std::string UndecidedNotice(const std::string& path, const FileResolution& file) {
  std::string others;
  for (const SessionReading& other : file.undecidedAlternatives) {
    others += (others.empty() ? "" : " or ") + Quoted(other);
  }
  return path + ": read as session " + Quoted(file.chosen) + "; could also be " + others +
         " (neither the settings store, the rotation window nor the other files tell them "
         "apart)";
}

}  // namespace lgr
