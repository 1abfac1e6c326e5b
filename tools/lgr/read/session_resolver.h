// Which files of a log directory are which session name's, with which
// numbers: the one answer that ls, cat, follow and ship all use.
//
// A file name "<name><number>.lgr" can come from several names when the name
// ends in digits ("eco200.lgr" is eco 200 and eco20 0; "h453.lgr" is h4 53
// and h45 3). The file itself does not tell, so every reading is weighed
// with the evidence at hand, strongest first:
//   1. The settings store: a name whose stored counter (LogSession, the next
//      number to open) is at most N has never opened session N, so it does
//      not own that file. Among readings the counters leave, a name the store
//      has a counter for wins over one it has none for.
//   2. The rotation window: a name's files other than number 0 (and numbers
//      below it) lie within ten numbers of one another, since opening N
//      deletes N - 10. A reading that puts a file ten or more numbers away
//      from a file already known to be that name's is ruled out; and a name
//      whose lowest known file above 0 is m > 1 was opened up to m + 9, so
//      the files m to m + 9 are its own.
//   3. The other files present: number 0 is never deleted, so a name owning a
//      file N >= 1 has its file 0 as well; and its numbers run on without
//      gaps (a missing N - 1 counts against N). A reading with such company
//      wins only over readings that have none.
// Files are decided one at a time, the clearest first, each decision
// narrowing what is left. A file the evidence cannot decide gets the reading
// with the longest name (the lowest number) and is marked undecided, so that
// every command picks the same one and can say so.
//
// The answer does not depend on which name a command asks for.
#ifndef LOGGER_TOOLS_LGR_READ_SESSION_RESOLVER_H_
#define LOGGER_TOOLS_LGR_READ_SESSION_RESOLVER_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lgr {

struct SessionReading {
  std::string sessionName;
  std::int32_t number;
  bool operator==(const SessionReading&) const = default;
};

// What settled a file's reading.
enum class Evidence {
  kOnlyReading,     // its name can be read one way only
  kStoreCounter,    // rule 1
  kRotationWindow,  // rule 2
  kOtherFiles,      // rule 3
  kUndecided,       // none of them: the default pick
};

const char* EvidenceName(Evidence evidence);

struct FileResolution {
  std::string fileName;
  SessionReading chosen;
  Evidence decidedBy;
  // Every reading of the name, the chosen one included, longest number first
  // (as format::SessionFileNameReadings gives them).
  std::vector<SessionReading> readings;
  // When undecided: the readings the evidence left besides the chosen one.
  std::vector<SessionReading> undecidedAlternatives;
};

// The stored counter of a session name (the value LogSession under the
// registry roots looked at), or nothing when the store has none.
using CounterLookup = std::function<std::optional<std::int32_t>(const std::string& sessionName)>;

// Resolves the names of the session files of one directory. fileNames that
// are not of the form <name><number>.lgr are left out of the answer. The
// answer is in the order of fileNames. namePrefix is put before each session
// name (a sub-directory's "sub\\"), also when the counters are looked up.
std::vector<FileResolution> ResolveSessionFileNames(const std::vector<std::string>& fileNames,
                                                    const CounterLookup& counters,
                                                    const std::string& namePrefix = "");

// The largest LogSession stored for sessionName under any of the registry
// roots, looked at without creating a key; nothing when none has one.
std::optional<std::int32_t> StoredCounter(const std::vector<std::string>& registryRoots,
                                          const std::string& sessionName);

// The roots whose counters count: the component's default root and, when it
// is another, the one the user named.
std::vector<std::string> RegistryRootsToLookAt(const std::string& givenRoot);

// "DIR/eco200.lgr: read as session 'eco20' number 0; could also be 'eco'
// number 200 (nothing tells them apart)", for an undecided file.
std::string UndecidedNotice(const std::string& path, const FileResolution& file);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_READ_SESSION_RESOLVER_H_
