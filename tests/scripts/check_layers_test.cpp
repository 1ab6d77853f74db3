// The layer check (scripts/check-layers.sh) on small source trees of one
// include each: every arrow that points down or is a listed arrow between
// subsystems passes; every upward arrow, unlisted arrow between subsystems,
// folder with no place in the layers and host library header outside pc/ fails
// and is named with its file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_program.h"

namespace {

struct Verdict {
  int status;
  std::string output;
};

// Builds a tree with `file` holding a system include, an include of its own
// folder's header by bare name, and on line 4 the include of `included` (in
// quotes, or as it is when it is given in angle brackets); runs the check on it.
Verdict check_tree(const std::string& file, const std::string& included) {
  const std::string root = make_temp_dir();
  const std::filesystem::path path = std::filesystem::path(root) / file;
  std::filesystem::create_directories(path.parent_path());
  const std::string line4 = included[0] == '<' ? included : "\"" + included + "\"";
  write_file(path.string(), "// A file of the tree.\n#include <vector>\n#include \"own.h\"\n#include " + line4 + "\n");
  const std::string out = run_command(std::string(CORVANE_SOURCE_DIR) + "/scripts/check-layers.sh '" +
                                      root + "' 2>&1; echo \"exit=$?\"");
  std::filesystem::remove_all(root);
  const size_t at = out.rfind("exit=");
  if (at == std::string::npos) return {-1, out};
  return {std::stoi(out.substr(at + 5)), out.substr(0, at)};
}

TEST(CheckLayers, PassesEveryArrowThatPointsDownOrIsListed) {
  const struct {
    const char* file;
    const char* included;
  } cases[] = {
      {"app/main_menu.cpp", "app/menus/plot_menu.h"},
      {"app/startup.cpp", "stats/class_graph.h"},
      {"app/menus/plot_menu.cpp", "plot/memory_plots.h"},
      {"app/menus/file_menu.cpp", "automation/help.h"},
      {"stats/class_graph.cpp", "plot/plot_graph.h"},
      {"acquire/acquisition.cpp", "generate/window_formulas.h"},
      {"files/save_load.cpp", "automation/error_box.h"},
      {"automation/macro_player.cpp", "core/session.h"},
      {"core/status_screen.cpp", "ui/console.h"},
      {"ui/window.cpp", "pc/pc.h"},
      {"pc/pc.cpp", "pc/terminal/terminal_backend.h"},
      {"pc/terminal/terminal_backend.cpp", "pc/pc.h"},
      {"pc/terminal/terminal_backend.cpp", "<curses.h>"},
      {"pc/png_file.cpp", "<png.h>"},
      {"pc/window/window_backend.cpp", "<SDL2/SDL.h>"},
      {"files/directory_names.cpp", "<sys/inotify.h>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " -> " + c.included);
    const Verdict v = check_tree(c.file, c.included);
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.output, "");
  }
}

TEST(CheckLayers, FailsEveryUpwardOrUnlistedArrowNamingFileAndLine) {
  const struct {
    const char* file;
    const char* included;
    const char* message;
  } cases[] = {
      {"core/status_screen.cpp", "automation/help.h", "core may not include automation"},
      {"core/reset.cpp", "generate/random_source.h", "core may not include generate"},
      {"automation/macro_player.cpp", "files/label.h", "automation may not include files"},
      {"plot/memory_plots.cpp", "stats/class_graph.h", "plot may not include stats"},
      {"generate/window_generator.cpp", "acquire/acquisition.h", "generate may not include acquire"},
      {"acquire/acquisition.cpp", "plot/memory_plots.h", "acquire may not include plot"},
      {"analysis/fft.cpp", "app/menus/fourier_menu.h", "analysis may not include app/menus"},
      {"app/menus/plot_menu.cpp", "app/main_menu.h", "app/menus may not include app"},
      {"ui/window.cpp", "core/session.h", "ui may not include core"},
      {"pc/terminal/terminal_backend.cpp", "ui/console.h", "pc may not include ui"},
      {"core/session.cpp", "sound/speaker.h", "a folder with no place in the layers"},
      {"sound/speaker.cpp", "pc/pc.h", "folder sound has no place in the layers"},
      {"ui/console.cpp", "<curses.h>", "ui may not include the host header curses.h"},
      {"app/main.cpp", "<SDL2/SDL.h>", "app may not include the host header SDL2/SDL.h"},
      {"plot/graphic_menu.cpp", "<png.h>", "plot may not include the host header png.h"},
      {"core/session.cpp", "<termios.h>", "core may not include the host header termios.h"},
      {"automation/help_viewer.cpp", "<chafa.h>", "automation may not include the host header chafa.h"},
      {"files/save_load.cpp", "<sndfile.h>", "files may not include the host header sndfile.h"},
      {"app/menus/plot_menu.cpp", "<ncursesw/curses.h>", "app/menus may not include the host header"},
      {"acquire/acquisition.cpp", "<libsigrok/libsigrok.h>", "acquire may not include the host header libsigrok/libsigrok.h"},
      {"acquire/port_setting.cpp", "<pulse/simple.h>", "acquire may not include the host header pulse/simple.h"},
      {"app/menus/realtime_adc_menu.cpp", "<alsa/asoundlib.h>", "app/menus may not include the host header alsa/asoundlib.h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " -> " + c.included);
    const Verdict v = check_tree(c.file, c.included);
    EXPECT_EQ(v.status, 1);
    EXPECT_NE(v.output.find(c.message), std::string::npos) << v.output;
    const bool placeless_folder = std::string(c.file).rfind("sound/", 0) == 0;
    const std::string where = "src/" + std::string(c.file) + (placeless_folder ? ":" : ":4:");
    EXPECT_NE(v.output.find(where), std::string::npos) << v.output;
  }
}

}  // namespace
