// What another user (or an unlucky machine) may leave where a session file or
// the file ten sessions back should be: nothing but the session's own regular
// file is ever emptied, written or deleted, and no opening waits on it.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/refusal.h"
#include "tests/session/session_fixture.h"
#include "tests/support/debug_trace_recorder.h"

namespace session_testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using testing_support::ReadWholeFile;
using testing_support::TakeDebugTraces;
using testing_support::WriteWholeFile;

constexpr char kVictimContent[] = "the host user's own data";

// Uses lchown so that, were path a link, the link itself would change owner and not its target;
// giving a file away needs root.
void GiveToNobody(const std::string& path) {
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  ASSERT_EQ(lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
}

// What is planted at a session file's path; victim is a file of the test's
// user outside the log directory, which must come through unchanged.
struct Planted {
  const char* name;
  std::function<void(const std::string& path, const std::string& victim)> plant;
  bool needsRoot;      // to make a file that another user owns
  // True for the links and the FIFO, which rotation leaves in place. False for the hard link and
  // the other user's file: both are regular files, so rotation removes the name, and for a hard
  // link the victim lives on under its own name.
  bool rotationKeeps;  // else it is a regular file of the directory, which may go
  const char* refusal;  // why opening it is refused, as the debug trace says
  // GoogleTest finds this through argument-dependent lookup and prints the case's name in failure
  // messages, not the raw bytes of the struct.
  friend void PrintTo(const Planted& planted, std::ostream* out) { *out << planted.name; }
};

const Planted kPlanted[] = {
    {"SymlinkToAFileOfTheUser",
     [](const std::string& path, const std::string& victim) { fs::create_symlink(victim, path); },
     false, true, platform::refusal::kFileIsLink},
    {"DanglingSymlink",
     [](const std::string& path, const std::string& victim) {
       // With the victim gone the link dangles, so the later check that the victim is unchanged
       // means it is still absent: an opening that followed the link would create it.
       fs::remove(victim);
       fs::create_symlink(victim, path);
     },
     false, true, platform::refusal::kFileIsLink},
    {"HardLinkToAFileOfTheUser",
     [](const std::string& path, const std::string& victim) { fs::create_hard_link(victim, path); },
     false, false, platform::refusal::kFileHasSecondName},
    {"Fifo",
     [](const std::string& path, const std::string&) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
     false, true, platform::refusal::kFileNotRegular},
    {"FileOfAnotherUser",
     [](const std::string& path, const std::string&) {
       WriteWholeFile(path, kVictimContent);
       GiveToNobody(path);
     },
     true, false, platform::refusal::kFileOfAnotherUser},
};

class HostileSessionFileTest : public SessionTest, public testing::WithParamInterface<Planted> {
 protected:
  void SetUp() override {
    // A skip in SetUp returns at once and the test body does not run, so nothing is planted
    // without the rights to do it.
    if (GetParam().needsRoot && geteuid() != 0) {
      GTEST_SKIP() << "needs root: only root can give a file to another user";
    }
    fs::create_directories(LogDirectory());
    WriteWholeFile(victim, kVictimContent);
    // Sets exactly 0600 whatever the umask. A hard link shares the inode and so shows this mode
    // too.
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
  }
  // What is at path, without following it: its kind and, for a regular file
  // or a link's target, the content.
  struct Seen {
    fs::file_type type;
    std::optional<std::string> content;
    bool operator==(const Seen&) const = default;
  };
  static Seen Look(const std::string& path) {
    // symlink_status reports the link itself, while the read goes through it to the target. A FIFO
    // is not read, because opening one for reading would block until a writer came.
    return Seen{fs::symlink_status(path).type(),
                fs::is_fifo(fs::symlink_status(path)) ? std::nullopt : ReadWholeFile(path)};
  }

  // Must stay declared before victim: members are initialised in declaration order, and victim's
  // path is built from this directory.
  testing_support::ScratchDirectory outside;
  const std::string victim = outside.Join("victim");
};

TEST_P(HostileSessionFileTest, IsLeftUntouchedAndTheSessionHasNoStream) {
  // A fresh store has no counter for the name, so the opening takes number 0 and meets what is
  // planted at Net0.lgr.
  const std::string path = SessionFile("Net0.lgr");
  GetParam().plant(path, victim);
  const Seen before = Look(path);
  const std::optional<std::string> victimBefore = ReadWholeFile(victim);
  // Drops traces recorded so far, so that the comparison below sees only those of the opening.
  TakeDebugTraces();

  // A refused file does not fail the opening: it returns true without a stream, and the number is
  // still used up, so the counter goes from 0 to 1.
  ASSERT_TRUE(Open("Net"));
  EXPECT_EQ(logger.file, nullptr);
  EXPECT_EQ(TakeDebugTraces(), Strings{GetParam().refusal});
  EXPECT_EQ(Look(path), before);
  EXPECT_EQ(ReadWholeFile(victim), victimBefore);
  EXPECT_EQ(Counter(kNetKey), 1);
}

TEST_P(HostileSessionFileTest, TenSessionsBackIsNotDeletedThroughIt) {
  const std::string path = SessionFile("Net1.lgr");
  GetParam().plant(path, victim);
  const Seen before = Look(path);
  const std::optional<std::string> victimBefore = ReadWholeFile(victim);
  // Session 11 writes Net11.lgr and rotates out 11 - 10 = 1, so the planted Net1.lgr is what the
  // rotation meets, not the file being opened.
  SetCounter(kNetKey, 11);

  ASSERT_TRUE(Open("Net"));
  if (GetParam().rotationKeeps) {
    EXPECT_EQ(Look(path), before);
  } else {
    // Asks about the name itself; following it would report a dangling link as missing even if it
    // were still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
  }
  EXPECT_EQ(ReadWholeFile(victim), victimBefore);
  EXPECT_NE(logger.file, nullptr);
  EXPECT_EQ(Counter(kNetKey), 12);
}

INSTANTIATE_TEST_SUITE_P(Planted, HostileSessionFileTest, testing::ValuesIn(kPlanted),
                         [](const testing::TestParamInfo<Planted>& info) {
                           return info.param.name;
                         });

// The log directory itself: replaced by a link, or open to every user.
class HostileLogDirectoryTest : public SessionTest {
 protected:
  testing_support::ScratchDirectory elsewhere;
};

TEST_F(HostileLogDirectoryTest, ALinkInPlaceOfTheLogDirectoryIsNotFollowed) {
  // The log directory is not created first, since the link has to take its name.
  fs::create_directory_symlink(elsewhere.path(), LogDirectory());
  WriteWholeFile(elsewhere.Join("Net1.lgr"), kVictimContent);
  SetCounter(kNetKey, 11);
  TakeDebugTraces();

  ASSERT_TRUE(Open("Net"));
  EXPECT_EQ(logger.file, nullptr);
  EXPECT_EQ(TakeDebugTraces(), Strings{platform::refusal::kDirectoryUnopened});
  // The exact listing shows two things at once: rotation did not delete Net1.lgr through the link,
  // and no Net11.lgr was created there.
  EXPECT_EQ(testing_support::FileNamesIn(elsewhere.path()), std::set<std::string>{"Net1.lgr"});
  EXPECT_EQ(Counter(kNetKey), 12);
}

struct DirectoryMode {
  const char* name;
  fs::perms mode;
  // Also tells whether rotation happens: where the opening is refused, the old file stays as well.
  bool opens;
  friend void PrintTo(const DirectoryMode& mode, std::ostream* out) { *out << mode.name; }
};

class LogDirectoryModeTest : public SessionTest,
                             public testing::WithParamInterface<DirectoryMode> {};

TEST_P(LogDirectoryModeTest, OpensOnlyWhereOthersCannotReplaceTheFile) {
  fs::create_directories(LogDirectory());
  // Set separately because the mode a directory is created with is cut down by the umask, while
  // this call applies the bits exactly.
  fs::permissions(LogDirectory(), GetParam().mode);
  WriteWholeFile(SessionFile("Net1.lgr"), "old");
  SetCounter(kNetKey, 11);
  TakeDebugTraces();

  ASSERT_TRUE(Open("Net"));
  EXPECT_EQ(logger.file != nullptr, GetParam().opens);
  EXPECT_EQ(TakeDebugTraces(),
            GetParam().opens ? Strings{} : Strings{platform::refusal::kDirectoryOpenToAll});
  // With the counter at 11, Net1.lgr is the file ten back: gone from an accepted directory, still
  // present in a refused one.
  EXPECT_EQ(fs::exists(SessionFile("Net1.lgr")), !GetParam().opens);
}

// The last two cases differ only in the sticky bit. With it, a user who can write to the directory
// still cannot rename or delete files of others there, so the opening is accepted.
INSTANTIATE_TEST_SUITE_P(
    Modes, LogDirectoryModeTest,
    testing::Values(
        DirectoryMode{"Private", fs::perms::owner_all, true},
        DirectoryMode{"GroupWritable", fs::perms::owner_all | fs::perms::group_all, true},
        DirectoryMode{"WritableByAll", fs::perms::all, false},
        DirectoryMode{"WritableByAllAndSticky", fs::perms::all | fs::perms::sticky_bit, true}),
    [](const testing::TestParamInfo<DirectoryMode>& info) { return info.param.name; });

TEST_F(SessionTest, TheLogDirectoryItMakesIsNotWritableByAllWhateverTheUmask) {
  // A umask of 0 removes no permission bits, so a missing others-write bit can only come from the
  // component's own choice of mode.
  const mode_t previous = umask(0);
  const bool opened = Open("Net");
  // Restored before the first assertion: the umask belongs to the whole process, and an early
  // return from ASSERT_TRUE would leave it at 0 for later tests.
  umask(previous);
  ASSERT_TRUE(opened);
  EXPECT_NE(logger.file, nullptr);
  EXPECT_EQ(fs::status(LogDirectory()).permissions() & fs::perms::others_write, fs::perms::none);
}

// A name that reaches into a sub-directory: every directory on the way is
// checked as the log directory is.
struct SubDirectoryCase {
  const char* name;
  std::function<void(const std::string& sub, const std::string& elsewhere)> make;
  friend void PrintTo(const SubDirectoryCase& c, std::ostream* out) { *out << c.name; }
};

const SubDirectoryCase kSubDirectoryCases[] = {
    {"Link", [](const std::string& sub,
                const std::string& elsewhere) { fs::create_directory_symlink(elsewhere, sub); }},
    {"WritableByAll",
     [](const std::string& sub, const std::string&) {
       // Two steps, because the umask would normally strip the write bits from a newly created
       // directory.
       fs::create_directory(sub);
       fs::permissions(sub, fs::perms::all);
     }},
};

class HostileSubDirectoryTest : public SessionTest,
                                public testing::WithParamInterface<SubDirectoryCase> {
 protected:
  testing_support::ScratchDirectory elsewhere;
};

TEST_P(HostileSubDirectoryTest, IsRefusedOnTheWayToTheFile) {
  fs::create_directories(LogDirectory());
  const std::string sub = SessionFile("Sub");
  // Has to run before the file is written: it makes the directory that holds it. In the link case
  // Net1.lgr therefore really lands in elsewhere.
  GetParam().make(sub, elsewhere.path());
  WriteWholeFile(sub + "/Net1.lgr", kVictimContent);
  // The backslash in the session name separates keys in the store and directories on disk, so the
  // counter sits under Sub just as the file does.
  const std::string key = std::string(kRoot) + "Sub\\Net";
  SetCounter(key, 11);
  TakeDebugTraces();

  ASSERT_TRUE(Open("Sub\\Net"));
  EXPECT_EQ(logger.file, nullptr);
  EXPECT_EQ(TakeDebugTraces(), Strings{platform::refusal::kSubDirectoryUnopened});
  EXPECT_EQ(ReadWholeFile(sub + "/Net1.lgr"), kVictimContent);
  // Number 11 would have been written here; its absence, with Net1.lgr intact, shows that neither
  // the opening nor the rotation got past Sub, though the counter still moves to 12.
  EXPECT_FALSE(fs::exists(sub + "/Net11.lgr"));
  EXPECT_EQ(Counter(key), 12);
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostileSubDirectoryTest, testing::ValuesIn(kSubDirectoryCases),
                         [](const testing::TestParamInfo<SubDirectoryCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace session_testing
