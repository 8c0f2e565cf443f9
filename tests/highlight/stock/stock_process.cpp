/*
 * Runs a child program with its input and output on two pipes, so that requests can be written to
 * it and outcomes read back, and describes where two outcome lists part. The constructor leaves
 * both streams null when a pipe or the spawn fails; `ask` then does nothing and `answer` returns
 * false. A failed read also collects the child's exit status, and clearing pid_ keeps the
 * destructor from waiting for it again.
 */
#include "stock_process.hpp"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace onig_check {

StockProcess::StockProcess(const std::string& program) {
  int down[2], up[2];
  if (pipe(down) != 0) return;
  if (pipe(up) != 0) {
    close(down[0]);
    close(down[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, down[0], 0);
  posix_spawn_file_actions_adddup2(&actions, up[1], 1);
  // Of the pipes, the child keeps just the copies on 0 and 1; a down[1] left open in it would hide
  // the end of its own input.
  for (int fd : {down[0], down[1], up[0], up[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // While we held up[1], a read from up[0] would not reach an end after the child's death.
  close(down[0]);
  close(up[1]);
  if (rc != 0) {
    pid_ = -1;
    close(down[1]);
    close(up[0]);
    return;
  }
  // A child that dies must fail the read, not kill us by a write.
  std::signal(SIGPIPE, SIG_IGN);
  to_ = fdopen(down[1], "w");
  from_ = fdopen(up[0], "r");
}

StockProcess::~StockProcess() {
  if (to_) std::fclose(to_);  // the child sees the end of its input and leaves
  if (from_) std::fclose(from_);
  // The wait comes after the closes, as a child still waiting for input would not exit.
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

void StockProcess::ask(const Request& request) {
  if (to_) write_request(to_, request);
}

bool StockProcess::answer(std::vector<Outcome>& outcomes) {
  if (from_ && read_outcomes(from_, outcomes)) return true;
  int status = 0;
  if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) {
    pid_ = -1;
    if (WIFSIGNALED(status)) std::fprintf(stderr, "onig-stock: killed by signal %d\n", WTERMSIG(status));
    else std::fprintf(stderr, "onig-stock: exit status %d\n", WEXITSTATUS(status));
  }
  return false;
}

namespace {

// Bytes from 0x80 up pass unchanged, so UTF-8 stays readable; ESC becomes \x1b.
std::string quoted(const std::string& s) {
  std::ostringstream out;
  out << '"';
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') out << '\\' << c;
    else if (c == '\n') out << "\\n";
    else if (c < 0x20 || c == 0x7F) out << "\\x" << std::hex << int(c) << std::dec;
    else out << c;
  }
  return out.str() + '"';
}

void show(std::ostringstream& out, const char* side, const Outcome& o) {
  out << "  " << side << ": " << o.at;
  // Groups are start and end pairs: 0,3,1,2 prints as [0,3) [1,2). Testing g + 1 < size, not g <
  // size - 1, keeps an empty list from wrapping below zero.
  for (std::size_t g = 0; g + 1 < o.groups.size(); g += 2) out << " [" << o.groups[g] << ',' << o.groups[g + 1] << ')';
  out << '\n';
}

}  // namespace

std::string first_difference(const Request& request, const std::vector<Outcome>& ours,
                             const std::vector<Outcome>& stock) {
  std::ostringstream out;
  std::size_t n = std::min(ours.size(), stock.size());
  std::size_t i = 0;
  while (i < n && ours[i] == stock[i]) ++i;
  if (i == n && ours.size() == stock.size()) return "";
  // One list is the beginning of the other, so there is no pair of outcomes to show.
  if (i == n) {
    out << "ours gave " << ours.size() << " outcomes, stock " << stock.size() << '\n';
    return out.str();
  }
  const Outcome& o = ours[i];
  if (request.as_set) {
    out << "set of " << request.patterns.size() << " patterns:\n";
    for (const std::string& p : request.patterns) out << "  " << quoted(p) << '\n';
  } else {
    out << "pattern " << quoted(request.patterns[static_cast<std::size_t>(o.pattern)]) << '\n';
  }
  if (o.text >= 0)
    out << "text " << quoted(request.texts[static_cast<std::size_t>(o.text)]) << "\nfrom " << o.start
        << ", options " << o.options << " (1: no \\A, 2: no \\G)\n";
  show(out, "ours ", o);
  show(out, "stock", stock[i]);
  return out.str();
}

}  // namespace onig_check
