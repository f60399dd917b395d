// zvcheck: checks an install of Zelvanoor as a user has it (the codec's
// entries, the codec files, the plug-in in the host's folder) and then tries
// it live: a test host of its own outputs a short project through the
// installed plug-in and the codec decodes every frame. It ends with what works
// and, for what does not, the cause and what to do.
#include <windows.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <cstdio>
#include <string>
#include <vector>

#include "check_report.h"
#include "console_text.h"
#include "driver_entry.h"
#include "fourcc.h"
#include "install_record.h"
#include "live_test.h"
#include "pe_bits.h"

namespace {

constexpr int kOwnBits = int(sizeof(void *) * 8);

struct CheckOptions {
  std::string pluginFolder;  // empty: the setup program's record
  std::string decodeAvi;     // --decode: only decode a served project
  bool liveOnly = false;     // only the live test (run by the other bitness's check)
  bool noWait = false;
  bool help = false;
};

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

std::string ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  DWORD n = 0;
  while ((n = GetModuleFileNameW(nullptr, &path[0], DWORD(path.size()))) == path.size())
    path.resize(path.size() * 2);
  return Narrow(path.substr(0, n));
}

std::string FolderOf(const std::string &path) {
  const size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The shipped names: zvcheck.exe is the 32-bit check, zvcheck64.exe the 64-bit one.
std::string CheckName(int bits) {
  return bits == 64 ? "zvcheck64.exe" : "zvcheck.exe";
}

// The other bitness's check beside this one, when it is there and of that bitness.
std::string OtherCheck() {
  const int other = kOwnBits == 64 ? 32 : 64;
  const std::string path = FolderOf(ProgramPath()) + "\\" + CheckName(other);
  return BitsOf(ReadPeBits(Widen(path))) == other ? path : std::string();
}

std::string SystemText(DWORD code) {
  wchar_t *buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
    text.pop_back();
  return Narrow(text) + " (" + std::to_string(code) + ")";
}

Finding Works(const std::string &what) {
  Finding f;
  f.what = what;
  return f;
}

Finding Fault(CheckStatus status, const std::string &what, const std::string &cause,
              const std::string &todo) {
  Finding f;
  f.works = false;
  f.status = status;
  f.what = what;
  f.cause = cause;
  f.todo = todo;
  return f;
}

// Whether ICOpen finds the codec through this process's view and it answers.
bool CodecLoads(std::string *name) {
  const HIC codec = ICOpen(ICTYPE_VIDEO, kFourCCZvnr, ICMODE_DECOMPRESS);
  if (!codec) return false;
  ICINFO info = {};
  info.dwSize = sizeof info;
  const bool answered = ICGetInfo(codec, &info, sizeof info) != 0;
  ICClose(codec);
  *name = Narrow(info.szDescription[0] ? info.szDescription : info.szName);
  return answered;
}

enum class ViewState { kNoEntry, kFault, kWorks };

// The codec entry of one view, the file it names, its bitness and, in this
// process's own view, whether it loads.
ViewState CheckCodecView(Report *report, int viewBits, bool setupInstalled) {
  const std::string bits = std::to_string(viewBits);
  AddHeading(
      report,
      Say(*report, "Codec for %1-bit applications (vidc.ZVNR, %1-bit registry view)",
          "%1 ビット版アプリケーション用のコーデック（vidc.ZVNR、%1 ビットのレジストリ ビュー）",
          {bits}));
  const CodecEntry entry = ReadCodecEntry(viewBits == 64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY);
  const std::string again =
      Say(*report, "Run the setup program again: it writes the entries and the codecs anew.",
          "セットアップ プログラムをもう一度実行してください。登録とコーデックを書き直します。");
  if (!entry.present) {
    if (setupInstalled)
      AddFinding(
          report,
          Fault(
              kCheckCodecFault,
              Say(*report, "There is no vidc.ZVNR entry.", "vidc.ZVNR の登録がありません。"),
              Say(*report,
                  "The entry the setup program made is gone (removed by hand or by another "
                  "program): %1-bit applications say \"no decompressor for ZVNR\".",
                  "セットアップ プログラムが作った登録が消えています（手作業か別のプログラムで削除"
                  "されました）。%1 ビット版アプリケーションは「no decompressor for "
                  "ZVNR」と表示します。",
                  {bits}),
              again));
    else
      AddFinding(report,
                 Works(Say(*report,
                           "No entry: nothing is installed here, and a run of the plug-in "
                           "registers the codec beside it while it serves.",
                           "登録はありません。インストールされたものはなく、プラグインの出力が"
                           "フレームサーブ中だけ、横のコーデックを登録します。")));
    return setupInstalled ? ViewState::kFault : ViewState::kNoEntry;
  }
  const std::string &value = entry.value;
  if (!ReadWhole(value.c_str())) {
    AddFinding(
        report,
        Fault(kCheckCodecFault,
              Say(*report, "The entry names %1", "登録されているパス: %1", {value}),
              Say(*report,
                  "The path has a space: Windows reads a codec's path only up to the first "
                  "space and looks for %1, so applications find no decompressor.",
                  "パスに空白があります。Windows はコーデックのパスを最初の空白までしか読まず、"
                  "%1 を探すため、アプリケーションはデコンプレッサーを見つけられません。",
                  {value.substr(0, value.find(' '))}),
              Say(*report,
                  "Install with the setup program, which names the codec by its short "
                  "path, or put the plug-in and its codecs into a folder whose path has no "
                  "spaces.",
                  "セットアップ プログラムでインストールしてください（コーデックを短いパスで登録"
                  "します）。または、プラグインとコーデックを、パスに空白のないフォルダーに置いて"
                  "ください。")));
    return ViewState::kFault;
  }
  const PeBits fileBits = ReadPeBits(Widen(value));
  if (fileBits == PeBits::kNoFile || fileBits == PeBits::kNotAProgram) {
    AddFinding(report,
               Fault(kCheckCodecFault,
                     fileBits == PeBits::kNoFile
                         ? Say(*report, "The entry names %1, which does not exist.",
                               "登録されている %1 が存在しません。", {value})
                         : Say(*report, "The entry names %1, which is no codec file.",
                               "登録されている %1 はコーデックのファイルではありません。", {value}),
                     Say(*report,
                         "The file was deleted, moved or damaged after it was registered: %1-bit "
                         "applications say \"no decompressor for ZVNR\".",
                         "登録のあとでファイルが削除・移動されたか、壊れています。%1 "
                         "ビット版アプリケーションは"
                         "「no decompressor for ZVNR」と表示します。",
                         {bits}),
                     again));
    return ViewState::kFault;
  }
  const std::string fileBitsText = std::to_string(BitsOf(fileBits));
  if (BitsOf(fileBits) != viewBits) {
    AddFinding(
        report,
        Fault(kCheckCodecFault,
              Say(*report, "The entry names %1, a %2-bit codec.",
                  "登録されている %1 は %2 ビット版のコーデックです。", {value, fileBitsText}),
              Say(*report,
                  "%1-bit applications can load only a %1-bit codec (Zelvanoor64.vcm for "
                  "64-bit, Zelvanoor.vcm for 32-bit).",
                  "%1 ビット版アプリケーションは %1 ビット版のコーデックしか読み込めません"
                  "（64 ビット版は Zelvanoor64.vcm、32 ビット版は Zelvanoor.vcm）。",
                  {bits}),
              again));
    return ViewState::kFault;
  }
  if (viewBits != kOwnBits) {
    AddFinding(
        report,
        Works(Say(*report, "%1: a %2-bit codec (whether it loads, the %2-bit check tells).",
                  "%1: %2 ビット版のコーデック（読み込めるかは %2 ビット版の確認で分かります）。",
                  {value, bits})));
    return ViewState::kFault;
  }
  std::string name;
  if (!CodecLoads(&name)) {
    AddFinding(report, Fault(kCheckCodecFault,
                             Say(*report, "%1 does not load.", "%1 を読み込めません。", {value}),
                             Say(*report,
                                 "Windows could not open the codec (a damaged file, or one "
                                 "that needs a newer Windows).",
                                 "Windows がコーデックを開けませんでした（ファイルが壊れているか、"
                                 "より新しい Windows が必要です）。"),
                             again));
    return ViewState::kFault;
  }
  AddFinding(report, Works(Say(*report, "%1: a %2-bit codec; it loads (\"%3\").",
                               "%1: %2 ビット版のコーデック。読み込めます（「%3」）。",
                               {value, bits, name})));
  return ViewState::kWorks;
}

struct PluginChoice {
  std::string path;  // the plug-in to try live; empty: none
  int bits = 0;
  bool codecBeside = false;  // its codec lies beside it, nameable in an entry
};

// The plug-in files in the folder: each must be of the bitness its name
// says, and of the host's bitness where the setup program recorded it.
PluginChoice CheckPluginFolder(Report *report, const std::string &folder, int recordedBits,
                               bool fromSetup) {
  PluginChoice choice;
  AddHeading(report, Say(*report, "Plug-in in %1", "プラグイン（%1）", {folder}));
  const std::string recopy = Say(
      *report,
      "Copy the plug-in again: for a 32-bit host the files of the archive's plugin folder, for a "
      "64-bit host those of plugin64 (or install with the setup program and choose the host's "
      "bitness).",
      "プラグインをコピーし直してください。32 ビット版のホストにはアーカイブの plugin フォルダー、"
      "64 ビット版のホストには plugin64 フォルダーのファイルです（またはセットアップ プログラムで、"
      "ホストのビット数を選んでインストールしてください）。");
  const struct {
    const char *name;
    int bits;
  } candidates[] = {{"zelvanoor.zvo", 32}, {"zelvanoor64.zvo", 64}};
  bool any = false;
  for (const auto &c : candidates) {
    const std::string path = folder + "\\" + c.name;
    const PeBits fileBits = ReadPeBits(Widen(path));
    if (fileBits == PeBits::kNoFile) continue;
    any = true;
    const std::string nameBits = std::to_string(c.bits);
    if (BitsOf(fileBits) != c.bits) {
      AddFinding(
          report,
          Fault(kCheckPluginFault,
                BitsOf(fileBits)
                    ? Say(*report, "%1 is a %2-bit file.", "%1 は %2 ビット版のファイルです。",
                          {path, std::to_string(BitsOf(fileBits))})
                    : Say(*report, "%1 is no program file.",
                          "%1 はプログラムのファイルではありません。", {path}),
                Say(*report,
                    "Its name is that of the plug-in for a %1-bit host: a mixed-up or "
                    "damaged copy, which the host cannot load.",
                    "この名前は %1 ビット版のホスト用のプラグインのものです。取り違えたか壊れた"
                    "コピーで、ホストは読み込めません。",
                    {nameBits}),
                recopy));
      continue;
    }
    if (recordedBits && c.bits != recordedBits) {
      AddFinding(
          report,
          Fault(kCheckPluginFault,
                Say(*report, "The folder holds %1, the plug-in for a %2-bit host.",
                    "このフォルダーには %2 ビット版のホスト用のプラグイン %1 があります。",
                    {c.name, nameBits}),
                Say(*report,
                    "The setup program installed the plug-in for a %1-bit host here; a "
                    "%1-bit host cannot load a %2-bit plug-in.",
                    "セットアップ プログラムはここに %1 ビット版のホスト用のプラグインを"
                    "インストールしました。%1 ビット版のホストは %2 "
                    "ビット版のプラグインを読み込めません。",
                    {std::to_string(recordedBits), nameBits}),
                Say(*report,
                    "Delete %1 from this folder. If the host is %2-bit, install again and "
                    "choose the plug-in for a %2-bit host.",
                    "このフォルダーから %1 を削除してください。ホストが %2 ビット版なら、"
                    "%2 ビット版のホスト用のプラグインを選んでインストールし直してください。",
                    {path, nameBits})));
      continue;
    }
    AddFinding(
        report,
        Works(fromSetup
                  ? Say(*report, "%1 (%2-bit), where the setup program put it.",
                        "%1（%2 ビット版）。セットアップ プログラムがインストールした場所です。",
                        {path, nameBits})
                  : Say(*report, "%1 (%2-bit).", "%1（%2 ビット版）。", {path, nameBits})));
    if (choice.path.empty() || c.bits == kOwnBits) {
      choice.path = path;
      choice.bits = c.bits;
    }
  }
  if (!any)
    AddFinding(report, Fault(kCheckPluginFault,
                             Say(*report, "There is no Zelvanoor plug-in in this folder.",
                                 "このフォルダーに Zelvanoor のプラグインがありません。"),
                             Say(*report,
                                 "Neither zelvanoor.zvo nor zelvanoor64.zvo is there: it was "
                                 "deleted, or the host's plug-in folder is another one.",
                                 "zelvanoor.zvo も zelvanoor64.zvo もありません。削除されたか、"
                                 "ホストのプラグインフォルダーが別の場所です。"),
                             recopy));
  // A copied plug-in's codec must lie beside it, and be nameable in the entry
  // by the plug-in's own rule; an installed one needs none there.
  if (!choice.path.empty()) {
    const std::string codec = choice.path.substr(0, choice.path.size() - 4) + ".vcm";
    const std::wstring wide = Widen(codec);
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(size_t(n > 0 ? n : 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &ansi[0], n, nullptr, nullptr);
    char value[MAX_PATH];
    const bool right = BitsOf(ReadPeBits(wide)) == choice.bits;
    const bool nameable =
        right && CodecEntryValue(ansi.c_str(), GetShortPathNameA, value) != EntryForm::kNoShortName;
    choice.codecBeside = right && nameable;
    if (!fromSetup && !right) {
      AddFinding(
          report,
          Fault(kCheckCodecFault,
                Say(*report, "The codec beside the plug-in is missing or of the wrong bitness: %1",
                    "プラグインの横のコーデックがないか、ビット数が違います: %1", {codec}),
                Say(*report,
                    "The plug-in registers only the codec beside it, under its own base "
                    "name.",
                    "プラグインは、同じ名前で横にあるコーデックだけを登録します。"),
                recopy));
    } else if (!fromSetup && !nameable) {
      AddFinding(
          report,
          Fault(kCheckCodecFault,
                Say(*report, "Applications cannot find the codec in this folder.",
                    "このフォルダーのコーデックは、アプリケーションから見つけられません。"),
                Say(*report,
                    "Its path has a space, and its drive gives it no short name without "
                    "one.",
                    "パスに空白が含まれ、このドライブでは空白のない短い名前が作られません。"),
                Say(*report,
                    "Install Zelvanoor with its setup program, or put the plug-in and its "
                    "codecs into a folder whose path has no spaces.",
                    "セットアップ プログラムで Zelvanoor "
                    "をインストールするか、プラグインとコーデックを、"
                    "パスに空白のないフォルダーに置いてください。")));
    }
  }
  return choice;
}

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
    std::fflush(stdout);
    if (CreateProcessW(Widen(other).c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                       nullptr, &startup, &process)) {
      CloseHandle(process.hThread);
      WaitForSingleObject(process.hProcess, INFINITE);
      GetExitCodeProcess(process.hProcess, &status);
      CloseHandle(process.hProcess);
    }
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
  const LiveResult result = RunLiveTest(Widen(plugin.path), Widen(other));
  const std::string frames = std::to_string(kLiveFrames);
  const std::string todoCodec =
      Say(*report,
          "See the codec's lines above; the guide's "
          "troubleshooting (\"No decompressor (codec) for ZVNR\") "
          "tells more.",
          "上のコーデックの行を見てください。ガイドのトラブルシューティング"
          "（「ZVNR のデコンプレッサー（コーデック）が見つからない」）も参照してください。");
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
                           "プラグインを読み込めません: %1", {SystemText(result.systemError)}),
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
