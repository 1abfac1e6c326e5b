// What a follower tells besides the records: on standard error in text
// mode; in JSON mode as objects of their own among the records, so that a
// program reading the stream sees where one session ends and the next
// begins:
//   {"event":"session","file":...,"session":...,"number":...}
//   {"event":"truncated","file":...,"session":...,"number":...}
#ifndef LOGGER_TOOLS_LGR_FOLLOW_FOLLOW_NOTICES_H_
#define LOGGER_TOOLS_LGR_FOLLOW_FOLLOW_NOTICES_H_

#include <string>

#include "tools/lgr/read/record_output.h"

namespace lgr {

class FollowNotices {
 public:
  explicit FollowNotices(bool json) : json_(json) {}

  // From here on the records are those of a session other than the one
  // before: another file, or the same file written anew from its start.
  void NewSession(const SessionLabel& session, bool sameFile) const;
  // Something other than the host cut the file short (copytruncate); what
  // the host writes next follows.
  void Truncated(const SessionLabel& session) const;
  // Always on standard error: nothing for a program to act on.
  void Waiting(const std::string& what) const;

 private:
  void Event(const char* event, const SessionLabel& session) const;
  bool json_;
};

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_FOLLOW_FOLLOW_NOTICES_H_
