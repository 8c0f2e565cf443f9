#pragma once
// The desktop program's command line: help, version, or the start path.
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace gui {

inline constexpr std::string_view HELP_TEXT =
    "tessary — editor de código inspirado no Corvane\n"
    "\n"
    "USO:\n"
    "    tessary-gui [ARQUIVO_OU_PASTA]\n"
    "\n"
    "ATALHOS:\n"
    "    Ctrl+P          Quick open (abrir arquivo pelo nome)\n"
    "    Ctrl+S          Salvar arquivo\n"
    "    Ctrl+W          Fechar aba\n"
    "    Ctrl+B          Mostrar/ocultar explorador\n"
    "    Ctrl+Q          Sair\n"
    "    Ctrl+Z / Ctrl+Y Desfazer / refazer (nativo do editor)\n"
    "\n";
inline constexpr std::string_view VERSION_TEXT = "tessary-gui 0.1.0\n";

struct CommandLine {
  enum class Action { help, version, run };
  Action action = Action::run;
  std::optional<std::filesystem::path> start;  // only for run
};

// The arguments after the program name. Help wins over version wherever
// either stands; the start path is the first argument not beginning with "-"
// (an empty one counts); everything else is ignored.
CommandLine parse_command_line(std::span<const std::string_view> args);

}  // namespace gui
