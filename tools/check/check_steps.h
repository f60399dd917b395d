#pragma once
// The steps of the install check, each adding its findings to the report:
// the codec's entry in a registry view, the plug-in folder, the live test;
// and what they share about the check program itself.
#include <windows.h>

#include <string>

#include "check_report.h"

constexpr int kOwnBits = int(sizeof(void *) * 8);

struct CheckOptions {
  std::string pluginFolder;  // empty: the setup program's record
  std::string decodeAvi;     // --decode: only decode a served project
  bool liveOnly = false;     // only the live test (run by the other bitness's check)
  bool noWait = false;
  bool help = false;
};

// The shipped names: zvcheck.exe is the 32-bit check, zvcheck64.exe the 64-bit one.
std::string CheckName(int bits);

// The other bitness's check beside this one, when it is there and of that
// bitness; empty otherwise.
std::string OtherCheck();

// The folder of a path (before its last backslash).
std::string FolderOf(const std::string &path);

Finding Works(const std::string &what);
Finding Fault(CheckStatus status, const std::string &what, const std::string &cause,
              const std::string &todo);

enum class ViewState { kNoEntry, kFault, kWorks };

// The codec entry of one view, the file it names, its bitness and, in this
// process's own view, whether it loads.
ViewState CheckCodecView(Report *report, int viewBits, bool setupInstalled);

struct PluginChoice {
  std::string path;  // the plug-in to try live; empty: none
  int bits = 0;
  bool codecBeside = false;  // its codec lies beside it, nameable in an entry
};

// The plug-in files in the folder: each must be of the bitness its name
// says, and of the host's bitness where the setup program recorded it.
PluginChoice CheckPluginFolder(Report *report, const std::string &folder, int recordedBits,
                               bool fromSetup);

// views: the state of the 64-bit and the 32-bit view's codec entry.
void CheckLive(Report *report, const PluginChoice &plugin, const ViewState (&views)[2],
               const CheckOptions &options);
