/*
 * Words what a follower reports besides records. With json_ set, NewSession and Truncated hand
 * over to Event, which builds one object from the event's name and the session's label; otherwise
 * they print a line to standard error, as Waiting does in both modes.
 */
#include "tools/lgr/follow/follow_notices.h"

#include <cstdio>

#include "tools/lgr/read/input_file.h"

namespace lgr {
namespace {

std::string Describe(const SessionLabel& session) {
  // With either part unknown the text is empty, and the notice reads "new session; following it".
  if (!session.sessionName || !session.number) return "";
  return " (session '" + *session.sessionName + "', number " + std::to_string(*session.number) +
         ")";
}

}  // namespace

void FollowNotices::Event(const char* event, const SessionLabel& session) const {
  nlohmann::ordered_json object;
  object["event"] = event;
  // The label's fields are merged in after "event", and ordered_json keeps that order.
  object.update(JsonFor(session));
  WriteJsonLine(object);
}

void FollowNotices::NewSession(const SessionLabel& session, bool sameFile) const {
  if (json_) return Event("session", session);
  const std::string where = AboutPath(session.file);
  if (sameFile) {
    std::fprintf(stderr, "lgr: %sa new session rewrote the file; reading it from its start\n",
                 where.c_str());
  } else {
    std::fprintf(stderr, "lgr: %snew session%s; following it\n", where.c_str(),
                 Describe(session).c_str());
  }
}

void FollowNotices::Truncated(const SessionLabel& session) const {
  if (json_) return Event("truncated", session);
  std::fprintf(stderr, "lgr: %struncated from outside; reading on with what is written next\n",
               AboutPath(session.file).c_str());
}

void FollowNotices::Waiting(const std::string& what) const {
  std::fprintf(stderr, "lgr: %s; waiting for it\n", what.c_str());
}

}  // namespace lgr
