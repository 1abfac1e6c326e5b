/*
 * Gives cat and follow one shared set of reading options. Add binds the options to members of
 * ReadFlags, parsing fills these, and Given copies them into a ReadOptions to which the command
 * then adds its inputs. Add must run before Given, which asks the option pointers that Add stored.
 * The ReadFlags object must stay in place until parsing is done, as the parser writes into it.
 */
#include "tools/lgr/commands/read_options.h"

#include <CLI/CLI.hpp>

#include "settings/registry_keys.h"

namespace lgr {

const char kReadForms[] =
    "DIR NAME instead picks a session of NAME in the log directory DIR (the host's directory\n"
    "or its Logger folder): the newest, or the one --session selects. The newest is the\n"
    "session opened last: the file written last, the higher number counting as newer when\n"
    "two were written at the same time; --session -1 is the one opened before it. When the\n"
    "file chosen can also be another name's (Full20.lgr: Full 20 or Full2 0) and the\n"
    "settings store under --root has keys for both names, a warning on standard error says\n"
    "so.";

namespace {

constexpr char kTerminalForms[] =
    "On a terminal, bytes that are not printable text show escaped: \\xHH for a control byte\n"
    "or a byte that is not UTF-8, \\\\ for a backslash; tab and line feed pass. Through a pipe\n"
    "or into a file the bytes pass unchanged.";

}  // namespace

// Set before Add runs, because capture_default_str there takes the current value as the default
// shown in the help.
ReadFlags::ReadFlags() { read_.registryRoot = settings::kDefaultRegistryRoot; }

void ReadFlags::Add(CLI::App& command, const std::string& forms) {
  sessionOption_ = command.add_option(
      "--session", session_,
      "with DIR NAME: session number N (0 or more), or -N for N sessions before the newest");
  command.add_flag("--json", read_.json,
                   "one JSON object per line: file, session, number, line (a line over 64 KiB "
                   "comes in parts, all but the last with \"continued\":true)");
  command.add_flag("--raw", read_.raw,
                   "on a terminal too, the bytes as the host wrote them, unescaped");
  command.add_option("--root", read_.registryRoot, "the host's registry root")
      ->capture_default_str();
  command.add_flag("--retry", read_.retry,
                   "follow, cat -f: wait for a file or session that is not there yet");
  lastLinesOption_ = command.add_option(
      "-n,--lines", lastLines_,
      "only the last N lines (records) of the session, as tail -n; follow then goes on with "
      "what comes next (0: only that)");
  command.add_flag("--any-file", read_.anyFile,
                   "decode a file that does not begin with a session header all the same (a "
                   "session opened below level 1 has none)");
  // The caller's own forms come first, then the terminal rules and exit statuses shared by the
  // commands.
  command.footer(forms + "\n\n" + kTerminalForms + "\n\n" + kExitStatusFooter);
}

ReadOptions ReadFlags::Given() const {
  ReadOptions read = read_;
  // Zero is a real value for both options: --session 0 names session 0 and -n 0 asks for no
  // earlier lines. Being given is therefore judged by count, and an option left out stays unset.
  if (sessionOption_->count() > 0) read.session = session_;
  if (lastLinesOption_->count() > 0) read.lastLines = lastLines_;
  return read;
}

}  // namespace lgr
