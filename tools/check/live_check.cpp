/*
 * Runs the live part of the report and turns its outcome into findings. It refuses to run when no
 * plug-in was chosen. Outside a --live-only run, it also refuses when the registry view of the
 * plug-in's bitness has no working codec and no usable codec lies beside the plug-in. A plug-in of
 * the other bitness is handed to the other check program, started as a child process, and the
 * child's exit status becomes the finding. Otherwise RunLiveTest runs the test here, and its
 * outcome and the other bitness's decode status each add a finding.
 */
#include <windows.h>

#include <cstdio>

#include "check_steps.h"
#include "console_text.h"
#include "live_test.h"
#include "system_reason.h"

// views: the state of the 64-bit and the 32-bit view's codec entry.
void CheckLive(Report *report, const PluginChoice &plugin, const ViewState (&views)[2],
               const CheckOptions &options) {
  const std::string own = std::to_string(kOwnBits);
  AddHeading(report, Say(*report, "Live test: a short project served and decoded",
                         "実地テスト: 短いプロジェクトのフレームサーブとデコード"));
  if (plugin.path.empty()) {
    AddFinding(report, Fault(kCheckLiveFailed,
                             Say(*report, "Not run: there is no plug-in to try.",
                                 "実行していません。試せるプラグインがありません。"),
                             "",
                             Say(*report, "Put the plug-in right first (see above).",
                                 "まず、上のプラグインの問題を直してください。")));
    return;
  }
  // Without a codec to register or an installed one, the run would stop at
  // once with a box: the faults above say what to put right.
  const ViewState view = views[plugin.bits == 64 ? 0 : 1];
  // A --live-only run skips this gate; main never checks the views in such a run and leaves both
  // at kNoEntry. A missing entry is accepted when a codec of the right bitness lies beside the
  // plug-in, since the plug-in registers that codec itself.
  if (!options.liveOnly && view != ViewState::kWorks &&
      !(view == ViewState::kNoEntry && plugin.codecBeside)) {
    AddFinding(report, Fault(kCheckLiveFailed,
                             Say(*report, "Not run: the plug-in would find no codec to serve with.",
                                 "実行していません。プラグインが使えるコーデックがありません。"),
                             "",
                             Say(*report, "Put the codec right first (see above).",
                                 "まず、上のコーデックの問題を直してください。")));
    return;
  }
  const std::string other = OtherCheck();
  if (plugin.bits != kOwnBits) {
    // OtherCheck returns empty when there is no check of the other bitness to start, so the test
    // cannot run anywhere.
    if (other.empty()) {
      AddFinding(
          report,
          Fault(
              kCheckLiveFailed,
              Say(*report, "Not run: a %1-bit plug-in needs the %1-bit check, %2, beside this one.",
                  "実行していません。%1 ビット版のプラグインには、同じフォルダーの %1 "
                  "ビット版の確認 %2 が必要です。",
                  {std::to_string(plugin.bits), CheckName(plugin.bits)}),
              "", Say(*report, "Run %1.", "%1 を実行してください。", {CheckName(plugin.bits)})));
      return;
    }
    // The host's bitness decides who can load the plug-in: that check runs it.
    std::wstring commandLine = L"\"" + Widen(other) +
                               L"\" --live-only --no-wait --plugin-folder \"" +
                               Widen(FolderOf(plugin.path)) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    DWORD status = DWORD(-1);
    // Flushed first so the lines already buffered here appear before the child's own lines.
    std::fflush(stdout);
    if (CreateProcessW(Widen(other).c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                       nullptr, &startup, &process)) {
      CloseHandle(process.hThread);
      WaitForSingleObject(process.hProcess, INFINITE);
      GetExitCodeProcess(process.hProcess, &status);
      CloseHandle(process.hProcess);
    }
    // status stays DWORD(-1) when the child could not be started, so that case is reported as a
    // problem with exit status -1.
    if (status == 0)
      AddFinding(report, Works(Say(*report, "The %1-bit check (%2) ran the live test: it works.",
                                   "%1 ビット版の確認（%2）が実地テストを行い、正常でした。",
                                   {std::to_string(plugin.bits), CheckName(plugin.bits)})));
    else
      AddFinding(
          report,
          Fault(kCheckLiveFailed,
                Say(*report,
                    "The %1-bit check (%2) found a problem in the live test (exit status %3).",
                    "%1 ビット版の確認（%2）の実地テストで問題が見つかりました（終了コード %3）。",
                    {std::to_string(plugin.bits), CheckName(plugin.bits),
                     std::to_string(int(status))}),
                "", Say(*report, "See its lines above.", "上に表示された内容を見てください。")));
    return;
  }
  // Same bitness: the test runs in this process. When other is set, that program also decodes the
  // served file in the other bitness.
  const LiveResult result = RunLiveTest(Widen(plugin.path), Widen(other));
  const std::string frames = std::to_string(kLiveFrames);
  // Shared by the two outcomes that point at the codec rather than at the plug-in.
  const std::string todoCodec =
      Say(*report,
          "See the codec's lines above; the guide's "
          "troubleshooting (\"No decompressor (codec) for ZVNR\") "
          "tells more.",
          "上のコーデックの行を見てください。ガイドのトラブルシューティング"
          "（「ZVNR のデコンプレッサー（コーデック）が見つからない」）も参照してください。");
  // No default is needed: each of the six LiveOutcome values has its own case.
  switch (result.outcome) {
    case LiveOutcome::kWorks:
      AddFinding(report, Works(Say(*report,
                                   "The plug-in served %1 frames, and %2-bit applications decoded "
                                   "every one exactly.",
                                   "プラグインが %1 フレームを提供し、%2 ビット版アプリケーションで"
                                   "すべて正確にデコードできました。",
                                   {frames, own})));
      break;
    case LiveOutcome::kNotLoaded:
      AddFinding(report,
                 Fault(kCheckLiveFailed,
                       Say(*report, "The plug-in could not be loaded: %1",
                           "プラグインを読み込めません: %1", {SystemReason(result.systemError)}),
                       "",
                       Say(*report, "Install again (see the plug-in's lines above).",
                           "インストールし直してください（上のプラグインの行を参照）。")));
      break;
    case LiveOutcome::kNoPluginTable:
      AddFinding(report,
                 Fault(kCheckLiveFailed,
                       Say(*report, "%1 is no output plug-in.",
                           "%1 は出力プラグインではありません。", {plugin.path}),
                       "", Say(*report, "Install again.", "インストールし直してください。")));
      break;
    case LiveOutcome::kDidNotServe:
      AddFinding(report,
                 Fault(kCheckLiveFailed,
                       Say(*report, "The plug-in did not come to serve frames.",
                           "プラグインがフレームサーブを始めませんでした。"),
                       Say(*report, "It ended with a message, which names the cause.",
                           "メッセージを表示して終了しました。メッセージが原因を示しています。"),
                       Say(*report, "The guide's troubleshooting covers each message.",
                           "ガイドのトラブルシューティングで、各メッセージを説明しています。")));
      break;
    case LiveOutcome::kNoDecompressor:
      AddFinding(report,
                 Fault(kCheckLiveFailed,
                       Say(*report,
                           "The plug-in serves, but %1-bit applications find no "
                           "decompressor for ZVNR.",
                           "フレームサーブは動いていますが、%1 ビット版アプリケーションが ZVNR "
                           "のデコンプレッサーを見つけられません。",
                           {own}),
                       "", todoCodec));
      break;
    case LiveOutcome::kWrongFrames:
      AddFinding(report,
                 Fault(kCheckLiveFailed,
                       Say(*report, "Only %1 of %2 frames came back exactly as served.",
                           "提供したとおりに戻ったフレームは %2 フレーム中 %1 フレームだけです。",
                           {std::to_string(result.framesRight), frames}),
                       Say(*report, "Another program answers for ZVNR, or the codec is damaged.",
                           "別のプログラムが ZVNR に応答しているか、コーデックが壊れています。"),
                       Say(*report, "Run the setup program again.",
                           "セットアップ プログラムをもう一度実行してください。")));
      break;
  }
  // An otherStatus of 0 is a full decode in the other bitness, and a positive value is that
  // check's failure status. -1 means the other check did not run, could not start or was stopped
  // at its time limit, and it adds no finding.
  if (result.otherStatus == 0)
    AddFinding(
        report,
        Works(Say(*report, "%1-bit applications decoded every frame too (%2).",
                  "%1 ビット版アプリケーションでも、すべてのフレームをデコードできました（%2）。",
                  {kOwnBits == 64 ? "32" : "64", CheckName(kOwnBits == 64 ? 32 : 64)})));
  else if (result.otherStatus > 0)
    AddFinding(
        report,
        Fault(kCheckLiveFailed,
              Say(*report, "%1-bit applications could not decode the frames (%2 ended with %3).",
                  "%1 ビット版アプリケーションではフレームをデコードできませんでした（%2 "
                  "の終了コード %3）。",
                  {kOwnBits == 64 ? "32" : "64", CheckName(kOwnBits == 64 ? 32 : 64),
                   std::to_string(result.otherStatus)}),
              "", todoCodec));
}
