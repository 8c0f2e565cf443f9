// tessary-gui: the command line, then one GLFW window with an OpenGL 3
// context, drawn by ImGui only when something happened.
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/redraw/damage.hpp"
#include "gui/redraw/draw_cut.hpp"
#include "gui/redraw/frame_plan.hpp"
#include "gui/redraw/software_renderer.hpp"
#include "gui/shell/std_output.hpp"
#include "gui/shell/window_copy.hpp"
#include "gui/state/command_line.hpp"
#include "gui/state/desktop_app.hpp"
#include "gui/views/code_view.hpp"
#include "gui/views/fonts/fonts.hpp"
#include "gui/views/frame.hpp"
#include "gui/views/style.hpp"
#include "gui/views/wake.hpp"
#include "imgui.h"
#include "imgui_impl_glfw.h"
#include "imgui_impl_opengl3.h"
#include "imgui_internal.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#ifdef _WIN32
#include "gui/shell/window_icon.hpp"
#include "text/wide.hpp"
#else
#include "gui/shell/x11_clipboard.hpp"
#endif

namespace {

std::string glfw_error = "erro desconhecido";

void remember_glfw_error(int, const char* description) { glfw_error = description ? description : "erro desconhecido"; }

int fail(std::string_view what) {
  gui::report_error("Error: " + std::string(what) + ": " + glfw_error + "\n");
  return 1;
}

// Whether ImGui needs a frame without new input: queued events it spread over
// frames, or a hover whose tooltip is still on its delay.
bool wants_another_frame() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  return g.InputEventsQueue.Size > 0;
}
bool hover_pending() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  return g.HoveredId != 0 && g.HoveredIdTimer < 1.0f;
}

// The window's content scale: 1 at 96 DPI, 1.5 at 144; none reported is 1.
float content_scale(GLFWwindow* window) {
  float x = 1.0f, y = 1.0f;
  glfwGetWindowContentScale(window, &x, &y);
  return x > 0.0f ? x : 1.0f;
}

// The smallest window, 640 × 400 points, in the screen's pixels.
void limit_size(GLFWwindow* window, float scale) {
  glfwSetWindowSizeLimits(window, static_cast<int>(std::floor(640.0f * scale)),
                          static_cast<int>(std::floor(400.0f * scale)), GLFW_DONT_CARE, GLFW_DONT_CARE);
}

// Moved to a screen of another scale: GLFW resizes the window to keep its
// size in points; the look, the fonts and the smallest size follow here.
void rescale(GLFWwindow* window, float x, float) {
  const float scale = x > 0.0f ? x : 1.0f;
  gui::set_content_scale(scale);
  limit_size(window, scale);
}

// What the window shows and how it shows part of it (see plan_frame).
struct Screen {
  gui::WindowCopy copy;
  gui::ShownScreen shown;
  gui::DrawCut cut;
  std::optional<gui::Samplers> samplers;  // under a software rasteriser only
};

void clear(int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(gui::PANEL_BACKGROUND.x, gui::PANEL_BACKGROUND.y, gui::PANEL_BACKGROUND.z, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Fills a rectangle the draw data had as two triangles (see DrawCut).
void clear_solid(const ImDrawList*, const ImDrawCmd* cmd) {
  const auto& solid = *static_cast<const gui::SolidClear*>(cmd->UserCallbackData);
  const gui::PixelRect& r = solid.pixels;
  const ImVec4 c = ImGui::ColorConvertU32ToFloat4(solid.colour);
  glScissor(r.x0, solid.fb_height - r.y1, r.x1 - r.x0, r.y1 - r.y0);
  glClearColor(c.x, c.y, c.z, c.w);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Puts the frame on screen; false when it repeats the one shown.
bool present(Screen& screen, GLFWwindow* window, ImDrawData& data) {
  const gui::FramePlan plan = gui::plan_frame(screen.shown, data);
  if (plan.showing == gui::Showing::skip) return false;
  const int width = plan.width, height = plan.height;
  // What clear() leaves: rectangles of this colour on nothing drawn yet are left out.
  const ImU32 base = ImGui::ColorConvertFloat4ToU32(gui::PANEL_BACKGROUND);
  const gui::PixelRect whole{0, 0, width, height};
  const gui::Samplers* samplers = screen.samplers ? &*screen.samplers : nullptr;
  if (plan.showing == gui::Showing::whole) {
    clear(width, height);
    ImGui_ImplOpenGL3_RenderDrawData(&screen.cut.cut(data, whole, height, clear_solid, base, samplers));
  } else {
    glEnable(GL_SCISSOR_TEST);
    for (const gui::PixelRect& r : plan.rects) {
      glScissor(r.x0, height - r.y1, r.x1 - r.x0, r.y1 - r.y0);
      clear(width, height);
      ImGui_ImplOpenGL3_RenderDrawData(&screen.cut.cut(data, r, height, clear_solid, base, samplers));
    }
    glDisable(GL_SCISSOR_TEST);
  }
  if (plan.swap) {
    glfwSwapBuffers(window);
    return true;
  }
  glFlush();  // the copy reads the back buffer as the renderer left it
  if (plan.showing == gui::Showing::whole) {
    screen.copy.show(whole, height);
  } else {
    for (const gui::PixelRect& r : plan.rects) screen.copy.show(r, height);
  }
  return true;
}

// The software rasterizer's thread count, when the user set none: in the
// environment only while the GL library starts, so nothing the program
// starts later inherits it.
class RasterizerChoice {
 public:
  // Before any other thread runs: the environment is not safe to change beside a reader.
  RasterizerChoice() {
    const std::optional<std::string_view> threads = gui::rasterizer_threads(std::getenv(gui::RASTERIZER_THREADS_VARIABLE));
    if (!threads) return;
    set_ = set(std::string(*threads).c_str());
  }
  // Once the context exists and the start-up thread has ended.
  void withdraw() {
    if (set_) set(nullptr);
    set_ = false;
  }

 private:
  static bool set(const char* value) {
#ifdef _WIN32
    // Through the C runtime, which also sets the process's own environment.
    return _putenv_s(gui::RASTERIZER_THREADS_VARIABLE, value ? value : "") == 0;
#else
    return value ? setenv(gui::RASTERIZER_THREADS_VARIABLE, value, 0) == 0
                 : unsetenv(gui::RASTERIZER_THREADS_VARIABLE) == 0;
#endif
  }
  bool set_ = false;
};

// Work between frames, short enough that a key pressed meanwhile shows without delay.
constexpr double AHEAD_SLICE_MS = 4.0;

// When the colours ahead of the view are worked out: at once for a document
// just shown, after an edit only once typing has paused (between keys they
// would be redone for every key, as an edit makes them unknown below it).
class AheadTimer {
 public:
  // Seconds to wait before working; negative when there is nothing to do.
  double pause_left(const gui::DesktopApp& app, double now) {
    if (!gui::colours_ahead_pending(app)) return -1.0;
    const gui::Document& doc = app.documents[app.active];
    const std::uint64_t revision = doc.editor.model.revision();
    if (doc.id != id_) {
      edited_at_ = now - PAUSE_S;
    } else if (revision != revision_) {
      edited_at_ = now;
    }
    id_ = doc.id;
    revision_ = revision;
    return std::max(0.0, edited_at_ + PAUSE_S - now);
  }

 private:
  static constexpr double PAUSE_S = 0.5;
  std::uint64_t id_ = 0;  // document ids start at 1
  std::uint64_t revision_ = 0;
  double edited_at_ = 0.0;
};

// Rows the first frame shows, about: the window's first height over a code row.
constexpr std::size_t FIRST_ROWS = 50;

int run(std::optional<std::filesystem::path> start) {
  RasterizerChoice rasterizer;
  // The start path is read, and its first screen coloured, while the window
  // system and OpenGL start: they take longer, and neither needs the other.
  std::future<std::unique_ptr<gui::DesktopApp>> preparing =
      std::async(std::launch::async, [start = std::move(start)]() mutable {
        auto app = std::make_unique<gui::DesktopApp>(std::move(start));
        if (app->active < app->documents.size()) gui::prepare_code_view(app->documents[app->active], FIRST_ROWS);
        return app;
      });
  // The system's fonts are looked up meanwhile too (fontconfig reads its cache).
  std::future<void> fonts_found = std::async(std::launch::async, gui::find_fonts_ahead);
  glfwSetErrorCallback(remember_glfw_error);
  if (!glfwInit()) return fail("não foi possível iniciar o sistema de janelas");

  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_SAMPLES, 0);
  glfwWindowHint(GLFW_DEPTH_BITS, 0);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, "tessary");
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "tessary");
  // Sizes are in points: 1100 × 720 of them is 1650 × 1080 pixels at 144 DPI.
  glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
  GLFWwindow* window = glfwCreateWindow(1100, 720, "tessary", nullptr, nullptr);
  if (!window) {
    const int status = fail("não foi possível criar a janela");
    glfwTerminate();
    return status;
  }
  const float scale = content_scale(window);
  limit_size(window, scale);
#ifdef _WIN32
  gui::set_window_icon(window);
#endif
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing is kept between runs
  io.LogFilename = nullptr;
  // Frames are drawn only on input: a blinking caret would stop half-way.
  io.ConfigInputTextCursorBlink = false;
  gui::apply_style(ImGui::GetStyle(), scale);
  const gui::Fonts fonts = gui::load_fonts(*io.Fonts);
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  if (!ImGui_ImplOpenGL3_Init("#version 130")) {
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    glfw_error = "OpenGL 3 indisponível";
    return fail("não foi possível iniciar o desenho");
  }

  glfwSetWindowContentScaleCallback(window, rescale);
#ifndef _WIN32
  // Windows' CF_UNICODETEXT ends at its first NUL by definition: GLFW's
  // clipboard is all there is there.
  gui::X11Clipboard clipboard(window);
  clipboard.install();
#endif

  {
    Screen screen;
    screen.shown.copying = screen.copy.load(window);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer && gui::software_rasterizer(renderer)) {
      const ImGuiPlatformIO& platform = ImGui::GetPlatformIO();
      screen.samplers = gui::Samplers{platform.DrawCallback_SetSamplerNearest, platform.DrawCallback_SetSamplerLinear};
    }
    glfwSetWindowUserPointer(window, &screen.shown);
    glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) {
      static_cast<gui::ShownScreen*>(glfwGetWindowUserPointer(w))->exposed = true;
    });
    const std::unique_ptr<gui::DesktopApp> app = preparing.get();
    // No other thread reads the environment once both start-up threads are done.
    fonts_found.wait();
    rasterizer.withdraw();
    int frames_left = 2;
    bool woken = false;
    AheadTimer ahead;
    bool animating = false;
    for (;;) {
      if (frames_left > 0) {
        glfwPollEvents();
      } else {
        // Idle: the colours past the view are worked out a slice at a time
        // until an event comes, so a jump far into a large file finds them.
        // A frame due for an animation comes first.
        bool event = false;
        // A line drawn uncoloured for want of budget is drawn again with more,
        // before any other work: it is what the user looks at.
        if (!animating && gui::colours_over_budget(*app)) {
          glfwPollEvents();
          if (!wants_another_frame()) gui::allow_more_colour_work(*app);
          event = true;
        }
        while (!event && !animating) {
          // A view waiting for its colours has them worked out at once.
          const bool awaited = gui::colours_awaited(*app);
          const double pause = awaited ? 0.0 : ahead.pause_left(*app, glfwGetTime());
          if (pause < 0) break;
          if (pause > 0) {
            glfwWaitEventsTimeout(pause);
          } else {
            const bool more = gui::colour_ahead(*app, AHEAD_SLICE_MS);
            glfwPollEvents();
            // The waiting view is drawn again once its colours are known.
            event = awaited && (!more || gui::colours_reached_view(*app));
          }
          event = event || wants_another_frame() || screen.shown.exposed || glfwWindowShouldClose(window);
        }
        if (!event) {
          if (animating) {
            // About a frame's time; input ends the wait early.
            glfwWaitEventsTimeout(1.0 / 60.0);
          } else if (hover_pending()) {
            glfwWaitEventsTimeout(0.1);
          } else {
            glfwWaitEvents();
          }
        }
        woken = true;
      }

      const bool close_requested = glfwWindowShouldClose(window);
      ImGui_ImplOpenGL3_NewFrame();
      ImGui_ImplGlfw_NewFrame();
      const bool first_of_wake = woken;
      if (woken) frames_left = gui::frames_for_wake(*ImGui::GetCurrentContext());
      woken = false;
      ImGui::NewFrame();
      const gui::FrameResult result = gui::update(*app, fonts, close_requested);
      ImGui::Render();
      const bool changed = present(screen, window, *ImGui::GetDrawData());
      if (first_of_wake && changed) frames_left = std::max(frames_left, 2);

      if (result.cancel_close) {
        glfwSetWindowShouldClose(window, GLFW_FALSE);
      } else if (close_requested) {
        break;
      }
      if (result.close_window) glfwSetWindowShouldClose(window, GLFW_TRUE);
      --frames_left;
      if (result.close_window || wants_another_frame()) frames_left = std::max(frames_left, 1);
      animating = result.animate;
    }
    glfwSetWindowRefreshCallback(window, nullptr);  // the screen it marks goes now
  }
#ifndef _WIN32
  clipboard.uninstall();
#endif

  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(window);
  glfwTerminate();
  return 0;
}

int start(const std::vector<std::string_view>& args) {
  gui::CommandLine command = gui::parse_command_line(args);
  switch (command.action) {
    case gui::CommandLine::Action::help:
      gui::write_stdout(gui::HELP_TEXT);
      return 0;
    case gui::CommandLine::Action::version:
      gui::write_stdout(gui::VERSION_TEXT);
      return 0;
    case gui::CommandLine::Action::run:
      break;
  }
  return run(std::move(command.start));
}

}  // namespace

#ifdef _WIN32
int main() {
  const std::vector<std::string> owned = text::command_line_arguments();
  return start(std::vector<std::string_view>(owned.begin(), owned.end()));
}
#else
int main(int argc, char** argv) {
#ifdef __GLIBC__
  // A document's text and its undo steps are megabytes each: kept in
  // mappings of their own, they go back to the system when freed. Left to
  // itself the allocator raises this bound past the first one freed, and
  // the heap then keeps a replaced text's pages after its undo.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  return start(std::vector<std::string_view>(argv + std::min(argc, 1), argv + argc));
}
#endif
