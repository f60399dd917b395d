// zvcheck: checks an install of Zelvanoor as a user has it (the codec's
// entries, the codec files, the plug-in in the host's folder) and then tries
// it live: a test host of its own outputs a short project through the
// installed plug-in and the codec decodes every frame. It ends with what works
// and, for what does not, the cause and what to do.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "check_report.h"
#include "check_steps.h"
#include "console_text.h"
#include "install_record.h"
#include "live_test.h"

namespace {

bool ParseOptions(const std::vector<std::string> &args, CheckOptions *options, std::string *bad) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string &a = args[i];
    if ((a == "--plugin-folder" || a == "--decode") && i + 1 < args.size()) {
      (a == "--decode" ? options->decodeAvi : options->pluginFolder) = args[++i];
    } else if (a == "--live-only") {
      options->liveOnly = true;
    } else if (a == "--no-wait") {
      options->noWait = true;
    } else if (a == "--help" || a == "/?") {
      options->help = true;
    } else {
      *bad = a;
      return false;
    }
  }
  return true;
}

// Started from the Start menu the check has a console of its own, which
// closes with it: the user must be able to read the report first.
void WaitWhenTheConsoleIsOurs(const Report &report) {
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) != 1) return;
  WriteText(stdout,
            Say(report, "Press Enter to close this window.", "Enter キーを押すと閉じます。"));
  std::fflush(stdout);
  wchar_t line[16];
  DWORD read = 0;
  ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), line, 16, &read, nullptr);
}

const char kUsage[] =
    "usage: zvcheck64 [--plugin-folder FOLDER] [--no-wait]\n"
    "Checks the Zelvanoor install: the codec entries in both registry views, the codec files,\n"
    "the plug-in in the folder the setup program recorded (or FOLDER), then serves a short\n"
    "project through the plug-in and decodes it. --no-wait: never wait for Enter at the end.\n"
    "Exit status: 0 everything works, 1 codec entry or file, 2 plug-in, 3 live test,\n"
    "4 no install found, 5 usage.\n";

}  // namespace

int main() {
  Report report;
  report.japanese = UserReadsJapanese();
  CheckOptions options;
  std::string bad;
  if (!ParseOptions(CommandLineArguments(), &options, &bad)) {
    WriteText(stderr,
              Say(report, "zvcheck: unknown option %1\n", "zvcheck: 不明なオプション %1\n", {bad}) +
                  kUsage);
    return kCheckUsage;
  }
  if (options.help) {
    WriteText(stdout, kUsage);
    return kCheckWorks;
  }
  if (!options.decodeAvi.empty()) {
    const LiveResult result = DecodeServedProject(Widen(options.decodeAvi));
    WriteText(stdout,
              Say(report, "zvcheck (%1-bit): %2 of %3 frames decoded exactly\n",
                  "zvcheck（%1 ビット版）: %3 フレーム中 %2 フレームを正確にデコードしました\n",
                  {std::to_string(kOwnBits), std::to_string(result.framesRight),
                   std::to_string(result.frames)}));
    return result.outcome == LiveOutcome::kWorks ? kCheckWorks : kCheckLiveFailed;
  }

  SetupRecord record;
  const bool fromSetup = ReadSetupRecord(&record);
  std::string folder = options.pluginFolder;
  if (folder.empty() && fromSetup) folder = record.pluginFolder;
  const bool setupFolder =
      fromSetup && (options.pluginFolder.empty() ||
                    lstrcmpiW(Widen(folder).c_str(), Widen(record.pluginFolder).c_str()) == 0);
  WriteText(stdout,
            Say(report, "Zelvanoor install check (%1-bit)\n",
                "Zelvanoor インストールの確認（%1 ビット版）\n", {std::to_string(kOwnBits)}));

  ViewState views[2] = {ViewState::kNoEntry, ViewState::kNoEntry};
  if (!options.liveOnly) {
    if (WindowsIs64Bit()) views[0] = CheckCodecView(&report, 64, fromSetup);
    views[1] = CheckCodecView(&report, 32, fromSetup);
  }
  PluginChoice plugin;
  if (folder.empty()) {
    AddHeading(&report, Say(report, "Plug-in", "プラグイン"));
    AddFinding(
        &report,
        Fault(
            kCheckNothingFound,
            Say(report, "No plug-in folder is known.", "プラグインフォルダーが分かりません。"),
            Say(report, "The setup program has recorded none, and none was given.",
                "セットアップ プログラムの記録がなく、フォルダーも指定されていません。"),
            Say(report, "Give the host's plug-in folder: %1 --plugin-folder \"FOLDER\"",
                "ホストのプラグインフォルダーを指定してください: %1 --plugin-folder \"フォルダー\"",
                {CheckName(kOwnBits).substr(0, CheckName(kOwnBits).size() - 4)})));
  } else {
    plugin = CheckPluginFolder(&report, folder, setupFolder ? record.pluginBits : 0, setupFolder);
  }
  if (!folder.empty()) CheckLive(&report, plugin, views, options);

  WriteText(stdout, ReportText(report));
  const CheckStatus status = ReportStatus(report);
  if (!options.noWait) WaitWhenTheConsoleIsOurs(report);
  return status;
}
