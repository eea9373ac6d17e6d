// The GNU-style answers of the shipped programs: "--help" or "--version" as the only argument prints its
// text on the standard output and the program ends with code 0; any other command line is read as the
// program reads it (the runner's options and the argument table of its scripts stay as they were).
#pragma once
#include <cstdio>
#include <cstring>

#ifndef KESTRUN_VERSION
#error "KESTRUN_VERSION is set by the build"
#endif

// The options of the engine's command line, shared by the runner and the game.
inline constexpr const char* kEngineOptionsHelp =
    "  -game FILE         run the data file FILE (the game runs the one it carries)\n"
    "  -debug             debug mode: the debug overlay and the debugger's windows (ignored once a game\n"
    "                     file is known)\n"
    "  -trace             trace script and built-in calls\n"
    "  -ext               turn calls of external libraries off\n"
    "  -noerrors          show no error dialogs\n"
    "  -oldexec           run code text on the tree executor instead of the bytecode interpreter\n"
    "  -noaudio           run without sound\n"
    "  -inawindow         never go full screen\n"
    "  -exit TEXT         kept for the game's scripts (parameter_string), no effect\n"
    "  -dir TEXT          kept for the game's scripts (parameter_string), no effect\n"
    "  -record FILE       record the input to FILE\n"
    "  -playback FILE     play the input back from FILE\n"
    "  -steam             the platform flag (Steam stays off here)\n"
    "  -software          software vertex processing\n"
    "  -intel             both graphics work-arounds on\n"
    "  -audiodebug        the audio bit of the debug overlay (no further effect)\n"
    "  -vanillaGFX        no graphics adapter work-arounds\n"
    "  -output FILE       append the developer log to FILE\n"
    "  -debugoutput FILE  append the runner log to FILE\n"
    "  --help             print this help and exit (as the only argument)\n"
    "  --version          print the version and exit (as the only argument)\n"
    "\n"
    "Option names are case-sensitive; every argument also reaches the game's scripts. Without a display\n"
    "(SDL_VIDEODRIVER=offscreen) every dialog answers at once.\n";

// True when the command line was "--help" or "--version" alone and its answer was printed: the help is
// the usage line, what the program does and its options.
inline bool Program_AnswerInfo(int argc, const char* const* argv, const char* name, const char* usage,
                               const char* about, const char* options) {
  if (argc != 2) return false;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::printf("Usage: %s %s\n%s\n%s", name, usage, about, options);
    return true;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s (Kestrun) %s\n", name, KESTRUN_VERSION);
    return true;
  }
  return false;
}
