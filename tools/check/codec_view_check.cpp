/*
 * Checks the codec entry of one registry view in a fixed order. It looks at whether the entry is
 * present, whether its path can be read whole, whether the named file exists and is a program, and
 * whether its bitness matches the view. Only in this process's own view does it also check that
 * the codec opens. Each call adds one heading and then exactly one finding. The first failing
 * stage returns at once, so later stages only run when the earlier ones hold. The returned
 * ViewState tells the live test what each view holds.
 */
#include <windows.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include "check_steps.h"
#include "console_text.h"
#include "driver_entry.h"
#include "fourcc.h"
#include "install_record.h"
#include "pe_bits.h"

namespace {

// Whether ICOpen finds the codec through this process's view and it answers.
bool CodecLoads(std::string *name) {
  // The codec is opened for decompression through this process's own registry view, not the view
  // being checked.
  const HIC codec = ICOpen(ICTYPE_VIDEO, kFourCCZvnr, ICMODE_DECOMPRESS);
  if (!codec) return false;
  ICINFO info = {};
  info.dwSize = sizeof info;
  // ICGetInfo answers nonzero on success. The name is read from the local copy after ICClose.
  const bool answered = ICGetInfo(codec, &info, sizeof info) != 0;
  ICClose(codec);
  *name = Narrow(info.szDescription[0] ? info.szDescription : info.szName);
  return answered;
}

}  // namespace

// The codec entry of one view, the file it names, its bitness and, in this
// process's own view, whether it loads.
ViewState CheckCodecView(Report *report, int viewBits, bool setupInstalled) {
  const std::string bits = std::to_string(viewBits);
  AddHeading(
      report,
      Say(*report, "Codec for %1-bit applications (vidc.ZVNR, %1-bit registry view)",
          "%1 ビット版アプリケーション用のコーデック（vidc.ZVNR、%1 ビットのレジストリ ビュー）",
          {bits}));
  // The WOW64 flag selects the view, whatever this process's bitness.
  const CodecEntry entry = ReadCodecEntry(viewBits == 64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY);
  // The same to-do text is reused by every fault that the setup program can repair.
  const std::string again =
      Say(*report, "Run the setup program again: it writes the entries and the codecs anew.",
          "セットアップ プログラムをもう一度実行してください。登録とコーデックを書き直します。");
  // A missing entry is a fault only when the setup program recorded an install. Otherwise the
  // plug-in registers its codec only while it serves.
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
  // The cause names the part of the value before its first space. For example, "C:\Program
  // Files\a.vcm" gives "C:\Program".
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
  // A missing file and a file that is not a program share the cause and to-do text, and differ
  // only in the first line.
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
  // For example, a 32-bit file named in the 64-bit view is reported as a 32-bit codec.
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
  // A codec of the other bitness cannot be loaded into this process, so the check stops here with
  // only the file's bitness verified.
  if (viewBits != kOwnBits) {
    AddFinding(
        report,
        Works(Say(*report, "%1: a %2-bit codec (whether it loads, the %2-bit check tells).",
                  "%1: %2 ビット版のコーデック（読み込めるかは %2 ビット版の確認で分かります）。",
                  {value, bits})));
    // Sound as far as this process can see; the live test of that bitness
    // runs in that bitness's check, which loads it.
    return ViewState::kWorks;
  }
  std::string name;
  // Reached only for this process's own view, where ICOpen can load the file.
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
  // %3 is the name the codec reported, so a loading codec is identified by its own words.
  AddFinding(report, Works(Say(*report, "%1: a %2-bit codec; it loads (\"%3\").",
                               "%1: %2 ビット版のコーデック。読み込めます（「%3」）。",
                               {value, bits, name})));
  return ViewState::kWorks;
}
