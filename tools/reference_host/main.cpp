// zvhost: a reference host for output plug-ins. It loads the plug-in, lists
// what its table says and outputs the demo project through it.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console_text.h"
#include "host_interface.h"
#include "host_options.h"
#include "host_session.h"
#include "plugin_path.h"

namespace {

// main's exit statuses: 0 when RunOutput returned 1 or for --help, 1 for any other result, 2 for
// bad arguments or a plug-in or path that cannot be used.
constexpr int kExitRunOk = 0;
constexpr int kExitRunFailed = 1;
constexpr int kExitUsage = 2;

// Paths are UTF-8 from the command line on, and UTF-16 at the system's calls.
std::string HostFolder() {
  std::wstring path(MAX_PATH, L'\0');
  DWORD n = 0;
  // A filled buffer means the name may have been cut short, so the buffer doubles until the name
  // fits with room to spare.
  while ((n = GetModuleFileNameW(nullptr, &path[0], DWORD(path.size()))) == path.size())
    path.resize(path.size() * 2);
  const std::string full = Narrow(path.substr(0, n));
  // Drops everything from the last backslash on, which leaves the folder without a trailing
  // backslash.
  return full.substr(0, full.find_last_of('\\'));
}

std::wstring FullPath(const std::string &path) {
  const std::wstring wide = Widen(path);
  // Asked with no buffer, GetFullPathNameW returns the size including the terminating NUL; the
  // second call returns the length without it, so success is 0 < n < needed. On any failure the
  // path is returned as typed.
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(needed, L'\0');
  const DWORD n = needed > 0 ? GetFullPathNameW(wide.c_str(), needed, &full[0], nullptr) : 0;
  return n > 0 && n < needed ? full.substr(0, n) : wide;
}

// The plug-in's own texts are in the ANSI code page.
std::string FromPlugin(const char *text) {
  // A null text from the table is shown as (none).
  return text ? FromAnsiCodePage(text) : "(none)";
}

// The filter list is pairs of NUL-terminated texts closed by an empty one;
// a bound keeps a broken list from running away.
std::string FileFilterLine(const char *filter) {
  std::string line = "file types:";
  // The walk stops 4096 bytes past the start of the list, or at the empty text that closes the
  // list.
  const char *end = filter + 4096;
  for (const char *p = filter; p && p < end && *p;) {
    const char *pattern = p + lstrlenA(p) + 1;
    line += " " + FromPlugin(p) + " = " + FromPlugin(pattern) + ";";
    // An empty pattern ends the list here, since there is no next pair to read.
    p = *pattern ? pattern + lstrlenA(pattern) + 1 : nullptr;
  }
  return line + "\n";
}

void PrintTable(const std::string &path, const OutputPluginTable &table) {
  std::string text = "plug-in: " + path + "\nname: " + FromPlugin(table.displayName) + "\n";
  // A table without a filter gets no file types line.
  if (table.fileFilter) text += FileFilterLine(table.fileFilter);
  WriteText(stdout, text + "info: " + FromPlugin(table.infoText) + "\n");
}

void PrintProject(const OutputInfo &info) {
  std::printf("project: %ld x %ld, %lu/%lu fps, %ld frames", long(info.width), long(info.height),
              static_cast<unsigned long>(info.rate), static_cast<unsigned long>(info.scale),
              long(info.frameCount));
  // The audio details are printed only when the flags include audio.
  if (info.flags & kOutputHasAudio)
    std::printf(", audio %lu Hz x %lu channels, %ld sample frames",
                static_cast<unsigned long>(info.audioSampleRate),
                static_cast<unsigned long>(info.audioChannels), long(info.audioSampleCount));
  std::printf(" (flags %ld)\n", long(info.flags));
  std::fflush(stdout);
}

int Refuse(const std::string &reason) {
  WriteText(stderr, "zvhost: " + reason + "\nTry 'zvhost --help'.\n");
  return kExitUsage;
}

}  // namespace

int main() {
  // The arguments as typed, so that a path in any script survives the ANSI
  // code page.
  const std::vector<std::string> typed = CommandLineArguments();
  std::vector<const char *> arguments;
  // Index 0 is the program name, which ParseHostOptions does not take.
  for (size_t i = 1; i < typed.size(); ++i) arguments.push_back(typed[i].c_str());
  HostOptions options;
  std::string error;
  if (!ParseHostOptions(int(arguments.size()), arguments.data(), &options, &error))
    return Refuse(error);
  if (options.help) {
    std::fputs(HostUsage().c_str(), stdout);
    return kExitRunOk;
  }

  // Without a plug-in path, the plug-in is looked for in the folder of zvhost's own executable,
  // with the build's extension.
  const std::string pluginPath = options.pluginPath.empty()
                                     ? HostFolder() + "\\zelvanoor." ZELVANOOR_PLUGIN_EXT
                                     : options.pluginPath;
  HMODULE plugin = LoadLibraryW(Widen(pluginPath).c_str());
  if (!plugin) return Refuse("cannot load the plug-in " + pluginPath);
  typedef OutputPluginTable *(__cdecl * GetTableFn)(void);
  const auto getTable = reinterpret_cast<GetTableFn>(
      reinterpret_cast<void *>(GetProcAddress(plugin, "GetOutputPluginTable")));
  // A missing export gives a null table, so both that and a missing RunOutput are refused below
  // with one message.
  const OutputPluginTable *table = getTable ? getTable() : nullptr;
  if (!table || !table->runOutput) {
    FreeLibrary(plugin);
    return Refuse(pluginPath + " is no output plug-in (no GetOutputPluginTable or no RunOutput)");
  }
  PrintTable(pluginPath, *table);

  // Resolved against the current folder first; both the UTF-8 text shown and the ANSI text for the
  // plug-in come from this full path.
  const std::wstring fullOutput = FullPath(options.outputPath);
  SessionPath outputPath;
  outputPath.shown = Narrow(fullOutput);
  // StartSession runs only when the path can be given to the plug-in, and either failure frees the
  // plug-in before refusing.
  if (!PluginOutputPath(fullOutput, &outputPath.forPlugin, &error) ||
      !StartSession(options, outputPath, &error)) {
    FreeLibrary(plugin);
    return Refuse(error);
  }
  OutputInfo *info = SessionOutputInfo();
  PrintProject(*info);

  const int32_t result = table->runOutput(info);
  // Closes whichever status line was drawn last, so the report starts on a line of its own.
  EndSessionLines();

  const SessionCounts counts = SessionResult();
  std::printf("RunOutput returned %ld%s\n", long(result),
              counts.servingBegan ? "" : " before serving began");
  std::printf("frames served: %lld (%lld outside 0..%ld answered black, %lld without image)\n",
              static_cast<long long>(counts.framesServed),
              static_cast<long long>(counts.framesOutside), long(info->frameCount) - 1,
              static_cast<long long>(counts.framesWithoutImage));
  std::fflush(stdout);
  FreeLibrary(plugin);
  // Only a result of 1 counts as success; any other value gives status 1.
  return result == 1 ? kExitRunOk : kExitRunFailed;
}
