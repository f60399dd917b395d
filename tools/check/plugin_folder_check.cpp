/*
 * Builds the plug-in section of the report for one folder and picks the plug-in the live test will
 * use. Each of the two plug-in file names is checked by its PE header against the bitness the name
 * stands for. It is then checked against the bitness the setup program recorded; a missing file is
 * skipped. The path of the chosen plug-in's codec is then derived and tested for bitness and for a
 * usable entry value, which together set codecBeside.
 */
#include <windows.h>

#include "check_steps.h"
#include "console_text.h"
#include "driver_entry.h"
#include "pe_bits.h"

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
    // A file that exists but is no PE file gives BitsOf 0, which also lands here and gets the "no
    // program file" wording.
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
    // recordedBits is 0 when the folder is not the setup program's or no bitness was recorded,
    // which turns this test off.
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
    // The first usable file is taken, then replaced by one of this process's bitness. With both
    // files present, a 64-bit check ends on zelvanoor64.zvo and a 32-bit one on zelvanoor.zvo.
    if (choice.path.empty() || c.bits == kOwnBits) {
      choice.path = path;
      choice.bits = c.bits;
    }
  }
  // any counts files that exist, faulty ones included, so this fault appears only when neither
  // name is in the folder.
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
    // Swaps the four-character ".zvo" for ".vcm", so folder\zelvanoor64.zvo gives
    // folder\zelvanoor64.vcm.
    const std::string codec = choice.path.substr(0, choice.path.size() - 4) + ".vcm";
    const std::wstring wide = Widen(codec);
    // The entry value is built from an ANSI path, since CodecEntryValue and GetShortPathNameA take
    // char. n counts the terminator, and a failed conversion still leaves a one-byte string.
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(size_t(n > 0 ? n : 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &ansi[0], n, nullptr, nullptr);
    char value[MAX_PATH];
    const bool right = BitsOf(ReadPeBits(wide)) == choice.bits;
    // Only a codec of the right bitness is tested for a nameable path, and kNoShortName is the one
    // form rejected.
    const bool nameable =
        right && CodecEntryValue(ansi.c_str(), GetShortPathNameA, value) != EntryForm::kNoShortName;
    choice.codecBeside = right && nameable;
    // Both faults are reported only for a folder that did not come from the setup program.
    // Otherwise a missing or unnameable codec only clears codecBeside, which CheckLive reads.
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
