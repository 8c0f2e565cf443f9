// What a GLFW window with an OpenGL 3 context costs before an editor does
// anything in it, and what ImGui's renderer costs per frame for a window of
// plain background and for a page of text: the floor under the desktop
// program's figures on the machine's OpenGL (under Xvfb, Mesa's llvmpipe).
// Run with a display: build/bench/gui_gl_floor
#include <GLFW/glfw3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "imgui.h"
#include "imgui_impl_glfw.h"
#include "imgui_impl_opengl3.h"

namespace {

double cpu_ms() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);  // every thread of the process, the renderer's too
  return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

double wall_ms() {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  return duration<double, std::milli>(steady_clock::now() - start).count();
}

long rss_mib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4 / 1024;
}

void report(const char* what) { std::printf("%-34s wall %7.1f ms  cpu %7.1f ms  rss %4ld MiB\n", what, wall_ms(), cpu_ms(), rss_mib()); }

// CPU per frame of `frames` frames of `body`, each drawn whole and shown.
template <typename Body>
double per_frame(GLFWwindow* window, int frames, Body&& body) {
  auto one = [&] {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("floor", nullptr, ImGuiWindowFlags_NoDecoration);
    body();
    ImGui::End();
    ImGui::Render();
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
  };
  for (int i = 0; i < 3; ++i) one();  // shaders compiled, glyphs rasterised
  glFinish();
  const double before = cpu_ms();
  for (int i = 0; i < frames; ++i) one();
  glFinish();
  return (cpu_ms() - before) / frames;
}

}  // namespace

int main() {
  wall_ms();
  report("start");
  if (!glfwInit()) return 1;
  report("glfwInit");
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_DEPTH_BITS, 0);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  GLFWwindow* window = glfwCreateWindow(1100, 720, "gl floor", nullptr, nullptr);
  if (!window) return 1;
  glfwMakeContextCurrent(window);
  glfwSwapInterval(0);
  report("window and OpenGL 3 context");
  glClear(GL_COLOR_BUFFER_BIT);
  glfwSwapBuffers(window);
  glFinish();
  report("first cleared frame shown");

  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  ImGui_ImplOpenGL3_Init("#version 130");
  const double plain = per_frame(window, 50, [] {});
  report("ImGui frames drawn");
  std::string line;
  for (int i = 0; i < 14; ++i) line += "token(x) ";
  const double page = per_frame(window, 50, [&] {
    for (int i = 0; i < 40; ++i) ImGui::TextUnformatted(line.c_str());
  });
  std::printf("CPU per whole frame, window background only: %.2f ms\n", plain);
  std::printf("CPU per whole frame, 40 lines of text (%zu glyphs): %.2f ms\n", 40 * line.size(), page);

  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(window);
  glfwTerminate();
  return 0;
}
