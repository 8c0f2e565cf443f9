// Entry point of the terminal program: command line first, then the terminal.
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include "text/wide.hpp"
#endif

#include "app/app.hpp"
#include "app/handle_key.hpp"
#include "term/terminal.hpp"
#include "ui/run_loop.hpp"

namespace {

constexpr std::string_view HELP =
    "tessary — editor de código no terminal inspirado no Corvane\n"
    "\n"
    "USO:\n"
    "    tessary [ARQUIVO_OU_PASTA]\n"
    "\n"
    "ATALHOS:\n"
    "    Ctrl+P          Quick open (abrir arquivo pelo nome)\n"
    "    Ctrl+F          Buscar no arquivo (Enter = próxima, Esc = fechar)\n"
    "    Ctrl+S          Salvar arquivo\n"
    "    Ctrl+Z / Ctrl+Y Desfazer / refazer\n"
    "    Ctrl+B          Mostrar/ocultar explorador\n"
    "    Ctrl+E          Alternar foco explorador <-> editor\n"
    "    Ctrl+W          Fechar aba\n"
    "    Ctrl+Tab        Próxima aba (Ctrl+PageUp = anterior)\n"
    "    Ctrl+Q          Sair (duas vezes se houver alterações não salvas)\n"
    "\n"
    "Na árvore de arquivos: setas para navegar, Enter abre, Ctrl+E volta ao editor.\n"
    "\n";

constexpr std::string_view VERSION = "tessary 0.1.0\n";

// A separate benchmark build highlights from line 0 on every frame, to
// show what the highlighting cache saves; the shipped program never does.
#ifdef TESSARY_HIGHLIGHT_FROM_LINE_ZERO
constexpr auto HIGHLIGHTING = ui::HighlightCache::Mode::FromLineZero;
#else
constexpr auto HIGHLIGHTING = ui::HighlightCache::Mode::Cached;
#endif

void write_to(std::FILE* stream, std::string_view s) {
#ifdef _WIN32
  // A console takes UTF-16 whatever its code page; pipes and files get the UTF-8 bytes.
  const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    std::fflush(stream);
    const std::wstring wide = text::wide_from_utf8(s);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
#endif
  std::fwrite(s.data(), 1, s.size(), stream);
  std::fflush(stream);
}

void write_stdout(std::string_view s) { write_to(stdout, s); }

int fail(std::string_view error) {
  write_to(stderr, "Error: " + std::string(error) + "\n");
  return 1;
}

int run(std::optional<std::string> path) {
  auto terminal = term::Terminal::enter();
  if (!terminal) return fail(terminal.error());
  term::Result<void> outcome;
  {
    // Built after the terminal is set up, so its messages go to the status bar.
    app::App app(std::move(path));
    ui::HighlightCache cache(HIGHLIGHTING);
    outcome = ui::run_loop(*terminal, app, cache, [&](bool wait) -> term::Result<std::optional<term::Event>> {
      if (!wait) return terminal->poll_event();
      auto event = terminal->read_event();
      if (!event) return std::unexpected(event.error());
      return std::optional<term::Event>(std::move(*event));
    });
  }
  // The terminal is given back before any error is reported, so the report
  // lands on the normal screen.
  auto left = terminal->leave();
  if (!outcome) return fail(outcome.error());
  if (!left) return fail(left.error());
  return 0;
}

int start(const std::vector<std::string_view>& args) {
  for (auto a : args)
    if (a == "-h" || a == "--help") return write_stdout(HELP), 0;
  for (auto a : args)
    if (a == "-V" || a == "--version") return write_stdout(VERSION), 0;
  std::optional<std::string> path;
  for (auto a : args) {
    if (a.empty() || a[0] != '-') {
      path = std::string(a);
      break;
    }
  }
  return run(std::move(path));
}

}  // namespace

#ifdef _WIN32
int main() {
  const std::vector<std::string> owned = text::command_line_arguments();
  // Pipes and files get the same bytes as on Linux: no CR added before LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return start(std::vector<std::string_view>(owned.begin(), owned.end()));
}
#else
int main(int argc, char** argv) {
  // A save past the file-size limit then fails with EFBIG and becomes a
  // status message instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  return start(std::vector<std::string_view>(argv + 1, argv + argc));
}
#endif
