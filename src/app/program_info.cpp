// The answers to --help and --version: what a user of the GNU tools asks a
// program first. Both are written to standard output before anything else runs.
#include <cstdio>
#include <cstring>

#include "app/startup.h"
#include "core/status_screen.h"

namespace {

// One literal joined from adjacent pieces, so each line carries its own \n. The switch list
// repeats by hand what parse_switches accepts (m, x, l, and a delay after x), so a change there
// has to be made here too.
constexpr const char* kUsage =
    "Usage: corvane [-m | -l | -x [DELAY]]\n"
    "       corvane --help | --version\n"
    "Corvane, the Wavedesk: a signal-processing workbench with two signal memories,\n"
    "generators, the FFT, arithmetic, statistics, plots, acquisition from a PM97\n"
    "instrument, macros and a help viewer, in the terminal, in a window or headless.\n"
    "\n"
    "It works in the current directory, which must hold SYSPAR.FFT, the settings\n"
    "(run 'corvane-setup .' once to write one).\n"
    "\n"
    "Switches (one word: its first character is skipped, the others combine, -mx):\n"
    "  -m          no mouse\n"
    "  -l          quiet start: no banner, no pause\n"
    "  -x [DELAY]  quiet start in command mode, playing zqauto.mac first; DELAY is\n"
    "              the macro run delay in clock ticks\n"
    "  --help      this text\n"
    "  --version   the program's name and version\n"
    "\n"
    "Environment:\n"
    "  CORVANE_DISPLAY   terminal, window or headless (by default the terminal when\n"
    "                    standard input and output are one, else the window when a\n"
    "                    display opens and no key script is named, else headless)\n"
    "  CORVANE_KEYS      the key script of a headless run (else standard input)\n"
    "  CORVANE_TIME      the start of the virtual clock, \"YYYY-MM-DD HH:MM:SS\"\n"
    "  CORVANE_ON_ERROR  exit: a headless run ends at its first error box (status 4)\n"
    "  CORVANE_GRAPHICS  sixel, kitty, iterm, symbols, braille, sextants, quadrants\n"
    "                    or halfblocks: how the terminal shows a graph\n"
    "  CORVANE_SERIAL    the instrument's serial device (before zqport.txt)\n"
    "  CORVANE_FONT_DIR  the console fonts (else /usr/share/consolefonts)\n"
    "  FONTDIR, FONTFACE the graphics text fonts\n"
    "\n"
    "Exit status:\n"
    "  0    the exit question answered Y, the settings saved\n"
    "  1    an invalid switch, SYSPAR.FFT missing or not saved\n"
    "  2    the key script cannot be read or is malformed\n"
    "  3    the key script ran out\n"
    "  4    a strict run met an error box\n"
    "  255  the window library's error box answered T\n"
    "\n"
    "See corvane(1) for the files, the keys and the display choice.\n";

}  // namespace

// run_workbench calls this before it resets the session or starts the display, and returns 0 at
// once on true, so both options work without SYSPAR.FFT. It also has to come before
// parse_switches, which skips only one character: from "--help" it would go on to the second '-'
// and reject the word.
bool answer_help_or_version(int argc, char** argv) {
  // Without an argument argv[1] is a null pointer, which strcmp must not be given.
  if (argc < 2) return false;
  // Only the first argument is compared, whole and case-sensitively: "-m --help" is not answered
  // here.
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
  } else if (std::strcmp(argv[1], "--version") == 0) {
    // Two decimals, as in the start-up banner: a version of 1.5 would show as 1.50.
    std::printf("corvane (Corvane, the Wavedesk) %1.2f\n", kProgramVersion);
  } else {
    // Nothing has been printed; the word is left for parse_switches to accept or refuse.
    return false;
  }
  std::fflush(stdout);
  return true;
}
