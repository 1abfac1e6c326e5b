/*
 * Builds a warning for a file name that fits several session names, when the settings store has a
 * key for the chosen name and for at least one other. AmbiguityWarning answers with an empty
 * string when there is nothing to tell, and WarnIfAmbiguous prints only a text that is not empty.
 */
#include "tools/lgr/read/session_ambiguity.h"

#include <cstdio>

#include "format/session_file.h"
#include "format/path_join.h"
#include "settings/registry_keys.h"
#include "tools/lgr/read/input_file.h"
#include "tools/lgr/read/settings_key.h"

namespace lgr {
namespace {

// The key whose LogSession counts the sessions of a name, as the component
// builds it.
bool StoreKnows(const std::string& registryRoot, const std::string& sessionName) {
  std::string key = registryRoot;
  format::AppendPath(key, sessionName, settings::kKeySeparator);
  // The key's existence is enough; no counter value is read from it.
  return SettingsKeyExists(key);
}

}  // namespace

std::string AmbiguityWarning(const SessionEntry& session, const std::string& registryRoot) {
  const std::string fileName = session.path.filename().string();
  // The sub-directory part of the name is not in the file name.
  const std::string prefix =
      session.sessionName.substr(0, session.sessionName.find_last_of("\\/") + 1);
  std::string others;
  for (const auto& reading : format::SessionFileNameReadings(fileName)) {
    // For a name without a separator the prefix is empty, since npos + 1 wraps to 0; for "Sub\Net"
    // it is "Sub\".
    const std::string other = prefix + reading.sessionName;
    if (other == session.sessionName || !StoreKnows(registryRoot, other)) continue;
    others +=
        (others.empty() ? "" : ", ") + ("'" + other + "' number " + std::to_string(reading.number));
  }
  // The chosen name is looked up only once another name was found.
  if (others.empty() || !StoreKnows(registryRoot, session.sessionName)) return "";
  return AboutPath(session.path) + "also the file of session " + others +
         ", and the settings store knows both names; read as '" + session.sessionName +
         "' number " + std::to_string(session.number) +
         " (give the file's path to read it as it is)";
}

void WarnIfAmbiguous(const SessionEntry& session, const std::string& registryRoot) {
  const std::string warning = AmbiguityWarning(session, registryRoot);
  if (!warning.empty()) std::fprintf(stderr, "lgr: warning: %s\n", warning.c_str());
}

}  // namespace lgr
