// Entry point of the terminal program: command line first, then the terminal.
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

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

void write_stdout(std::string_view s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  for (auto a : args)
    if (a == "-h" || a == "--help") return write_stdout(HELP), 0;
  for (auto a : args)
    if (a == "-V" || a == "--version") return write_stdout(VERSION), 0;
  std::optional<std::string_view> path;
  for (auto a : args) {
    if (a.empty() || a[0] != '-') {
      path = a;
      break;
    }
  }
  (void)path;  // the editor itself arrives with the terminal program
  return 0;
}
