// The boxes' texts: one for each cause, in English and in Japanese, with the
// warning's facts in place; the language that the interface's language picks;
// the system's reason for a failed AVI.
#include <windows.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <gtest/gtest.h>

#include <string>

#include "messages.h"
#include "warning_texts.h"

namespace {

// One expected box text: the warning, the system's reason words passed as WarningText's third
// argument, the language, and the exact text wanted; name labels the case in failure traces.
struct TextCase {
  const char *name;
  Warning warning;
  std::wstring systemReason;
  Language language;
  std::wstring text;
};

// Only the cause is set; every other field keeps its default.
Warning Of(Cause cause) {
  Warning warning;
  warning.cause = cause;
  return warning;
}

Warning CodecMissing() {
  Warning warning = Of(Cause::kCodecFileMissing);
  // A path with Japanese characters, to check that the wide path lands unchanged on its own line
  // after the first sentence.
  warning.file = L"D:\\ホスト\\Plugins\\zelvanoor.vcm";
  return warning;
}

Warning UnnamableFolder() {
  Warning warning = Of(Cause::kCodecFolderUnnamable);
  // A folder path with a space in it, the situation this cause describes.
  warning.file = L"D:\\My Host\\ホスト\\Plugins";
  return warning;
}

Warning Mapping() {
  Warning warning = Of(Cause::kMappingFailed);
  warning.width = 1920;
  warning.height = 1080;
  // The three numbers appear verbatim in both texts, and frameBytes is printed without thousands
  // separators, unlike the byte counts of NoRoom.
  warning.frameBytes = 6220800;
  return warning;
}

// Both this helper and Avi use one path mixing Japanese, Korean and an emoji, which is a surrogate
// pair in UTF-16, so the text must carry characters that take more than one wchar_t.
Warning NoRoom(int64_t needed, int64_t free) {
  Warning warning = Of(Cause::kNoRoomOnDisk);
  warning.file = L"C:\\動画\\한국어 😀\\project.avi";
  warning.bytesNeeded = needed;
  warning.bytesFree = free;
  return warning;
}

// The reason picks which line follows "Reason:"; result and systemError feed the kSystem cases,
// whose words arrive separately through the case's systemReason.
Warning Avi(AviReason reason, HRESULT result, DWORD systemError) {
  Warning warning = Of(Cause::kAviFailed);
  warning.file = L"C:\\動画\\한국어 😀\\project.avi";
  warning.aviReason = reason;
  warning.result = result;
  warning.systemError = systemError;
  return warning;
}

// Every cause appears once per language. In the kSystem cases an empty systemReason makes the text
// fall back to "error 0x" and eight hex digits of the failing code: the result when it failed,
// else systemError, as the two fallback cases show. kTooLarge passes "ignored", which never
// reaches the text. The disk figures use 1024-based units with two decimals, and free takes the
// needed figure's unit: 2684354560 / 1073741824 = 2.50 GB, 5000000 / 1048576 ≈ 4.77 MB, so 999
// free bytes show as 0.00 MB.
const TextCase kTextCases[] = {
    {"another output, English", Of(Cause::kAnotherOutputServing), L"", Language::kEnglish,
     L"Another output is serving frames through Zelvanoor at this moment.\n\n"
     L"It runs in this host or in another one; only one output can serve at a time. Stop that "
     L"output, then start this one again."},
    {"another output, Japanese", Of(Cause::kAnotherOutputServing), L"", Language::kJapanese,
     L"別の出力が Zelvanoor でフレームサーブ中です。\n\n"
     L"その出力は、このホストまたは別のホストで実行中です。フレームを提供できる出力は一度に 1 "
     L"つだけです。"
     L"その出力を中止してから、もう一度出力してください。"},
    {"codec missing, English", CodecMissing(), L"", Language::kEnglish,
     L"The codec file is missing beside the plug-in:\nD:\\ホスト\\Plugins\\zelvanoor.vcm\n\n"
     L"Copy it into the plug-in's folder under this name, or install Zelvanoor with its setup "
     L"program."},
    {"codec missing, Japanese", CodecMissing(), L"", Language::kJapanese,
     L"プラグインと同じフォルダーに、コーデックのファイルがありません。\n"
     L"D:\\ホスト\\Plugins\\zelvanoor.vcm\n\n"
     L"この名前でプラグインのフォルダーにコピーするか、セットアップ プログラムで Zelvanoor "
     L"をインストールしてください。"},
    {"registration refused, English", Of(Cause::kRegistrationRefused), L"", Language::kEnglish,
     L"The codec could not be registered.\n\n"
     L"Windows refused the registration (it needs administrator rights). Video applications "
     L"cannot read this output's AVI file, but the output serves all the "
     L"same: zvpipe works now.\n\n"
     L"To let the applications read it, install Zelvanoor once with its setup program, or start "
     L"the host with \"Run as administrator\"."},
    {"registration refused, Japanese", Of(Cause::kRegistrationRefused), L"", Language::kJapanese,
     L"コーデックを登録できませんでした。\n\n"
     L"コーデックの登録を Windows が拒否しました（管理者の権限が必要です）。"
     L"この出力の AVI ファイルはビデオのアプリケーションからは読めませんが、"
     L"フレームの提供はこのまま続きます。zvpipe はすぐに使えます。\n\n"
     L"アプリケーションからも読めるようにするには、セットアップ プログラムで Zelvanoor "
     L"を一度インストールするか、ホストを「管理者として実行」で起動してください。"},
    {"folder without a short name, English", UnnamableFolder(), L"", Language::kEnglish,
     L"Applications cannot find the codec in this folder:\nD:\\My Host\\ホスト\\Plugins\n\n"
     L"Its path has a space, and its drive gives it no short name without one; Windows reads a "
     L"codec's path only up to the first space. The output serves all the same: zvpipe works "
     L"now.\n\n"
     L"To let the applications read this output's AVI file, install Zelvanoor with its setup "
     L"program, or put the plug-in and its codecs into a folder whose path has no spaces."},
    {"folder without a short name, Japanese", UnnamableFolder(), L"", Language::kJapanese,
     L"このフォルダーのコーデックは、アプリケーションから見つけられません。\n"
     L"D:\\My Host\\ホスト\\Plugins\n\n"
     L"パスに空白が含まれ、このドライブでは空白のない短い名前が作られません。"
     L"Windows はコーデックのパスを最初の空白までしか読みません。"
     L"フレームの提供はこのまま続きます。zvpipe はすぐに使えます。\n\n"
     L"アプリケーションからこの出力の AVI ファイルを読めるようにするには、セットアップ "
     L"プログラムで Zelvanoor をインストールするか、プラグインとコーデックを、"
     L"パスに空白のないフォルダーに置いてください。"},
    {"shared memory, English", Mapping(), L"", Language::kEnglish,
     L"The shared memory for the frames could not be made.\n"
     L"Frame size: 1920 × 1080 pixels, 6220800 bytes.\n\n"
     L"Close every application that still has a Zelvanoor reference AVI open (an earlier "
     L"output's frames may have been smaller), and other programs if memory is short; then "
     L"output again."},
    {"shared memory, Japanese", Mapping(), L"", Language::kJapanese,
     L"FileMappingObjectの作成に失敗しました。\n"
     L"フレーム用の共有メモリを確保できませんでした。\n"
     L"フレームの大きさ: 1920 × 1080 ピクセル、6220800 バイト\n\n"
     L"Zelvanoor の参照 AVI を開いたままのアプリケーションをすべて閉じてください"
     L"（前の出力のフレームが小さかったときに起きます）。メモリが足りなければ、"
     L"ほかのプログラムも閉じてください。それから、もう一度出力してください。"},
    {"synchronisation, English", Of(Cause::kSyncObjectsFailed), L"", Language::kEnglish,
     L"The synchronisation objects could not be made.\n\n"
     L"The host and the applications signal each other through them. Close every application "
     L"that still has a Zelvanoor reference AVI open, and start the host and the applications the "
     L"same way (all with \"Run as administrator\" or all without). If it persists, restart "
     L"Windows."},
    {"synchronisation, Japanese", Of(Cause::kSyncObjectsFailed), L"", Language::kJapanese,
     L"同期をとるためのオブジェクトの作成に失敗しました。\n\n"
     L"ホストとアプリケーションは、このオブジェクトで互いに合図を送ります。"
     L"Zelvanoor の参照 AVI を開いたままのアプリケーションをすべて閉じ、"
     L"ホストとアプリケーションを同じ方法で（どれも「管理者として実行」で、"
     L"またはどれもそれなしで）起動してください。"
     L"それでも表示される場合は、Windows を再起動してください。"},
    {"AVI, English", Avi(AviReason::kSystem, AVIERR_FILEOPEN, ERROR_PATH_NOT_FOUND),
     L"The system cannot find the path specified.", Language::kEnglish,
     L"The AVI file could not be written.\nFile: C:\\動画\\한국어 😀\\project.avi\n"
     L"Reason: The system cannot find the path specified."},
    {"AVI, Japanese", Avi(AviReason::kSystem, AVIERR_FILEOPEN, ERROR_PATH_NOT_FOUND),
     L"指定されたパスが見つかりません。", Language::kJapanese,
     L"AVIファイルの作成に失敗しました。\nファイル: C:\\動画\\한국어 😀\\project.avi\n"
     L"理由: 指定されたパスが見つかりません。"},
    {"AVI, no words from the system, English", Avi(AviReason::kSystem, AVIERR_FILEOPEN, 0), L"",
     Language::kEnglish,
     L"The AVI file could not be written.\nFile: C:\\動画\\한국어 😀\\project.avi\n"
     L"Reason: error 0x8004406F"},
    {"AVI, no words for a mend's error, Japanese", Avi(AviReason::kSystem, S_OK, 0x12345678), L"",
     Language::kJapanese,
     L"AVIファイルの作成に失敗しました。\nファイル: C:\\動画\\한국어 😀\\project.avi\n"
     L"理由: エラー 0x12345678"},
    {"AVI too large, English", Avi(AviReason::kTooLarge, S_OK, 0), L"ignored", Language::kEnglish,
     L"The AVI file could not be written.\nFile: C:\\動画\\한국어 😀\\project.avi\n"
     L"Reason: The project is beyond what an AVI file can describe (too many frames, or an "
     L"audio rate too high). See \"Limits\" in the guide."},
    {"AVI too large, Japanese", Avi(AviReason::kTooLarge, S_OK, 0), L"ignored", Language::kJapanese,
     L"AVIファイルの作成に失敗しました。\nファイル: C:\\動画\\한국어 😀\\project.avi\n"
     L"理由: プロジェクトが AVI ファイルで表せる範囲を超えています（フレーム数が多すぎるか、"
     L"音声のレートが高すぎます）。ガイドの「制限事項」をご覧ください。"},
    {"no room on the disk, English", NoRoom(2684354560, 1073741823), L"", Language::kEnglish,
     L"The AVI file does not fit on its disk.\nFile: C:\\動画\\한국어 😀\\project.avi\n"
     L"Needed: 2.50 GB (2,684,354,560 bytes)\nFree: 1.00 GB (1,073,741,823 bytes)\n\n"
     L"Nothing has been written. Make room on that disk, or output to another disk."},
    {"no room on the disk, Japanese", NoRoom(5000000, 999), L"", Language::kJapanese,
     L"AVIファイルがディスクに収まりません。\nファイル: C:\\動画\\한국어 😀\\project.avi\n"
     L"必要な容量: 4.77 MB（5,000,000 バイト）\n空き容量: 0.00 MB（999 バイト）\n\n"
     L"ファイルは書き込んでいません。ディスクの空きを増やすか、別のディスクに出力してください。"},
    {"AVI without audio data, English", Avi(AviReason::kNoAudioData, S_OK, 0), L"",
     Language::kEnglish,
     L"The AVI file could not be written.\nFile: C:\\動画\\한국어 😀\\project.avi\n"
     L"Reason: The host delivered audio without its data."},
    {"AVI without audio data, Japanese", Avi(AviReason::kNoAudioData, S_OK, 0), L"",
     Language::kJapanese,
     L"AVIファイルの作成に失敗しました。\nファイル: C:\\動画\\한국어 😀\\project.avi\n"
     L"理由: ホストから音声のデータが渡されませんでした。"},
};

// The whole text is compared, so a changed word, line break or number format in any box fails its
// named case.
TEST(WarningTexts, EachCauseInBothLanguages) {
  for (const TextCase &c : kTextCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WarningText(c.warning, c.language, c.systemReason), c.text);
  }
}

// Each cause, with every other field left at its default, must give a non-empty first line found
// in no earlier cause's text of the same language.
TEST(WarningTexts, EachCauseHasItsOwnText) {
  const Cause causes[] = {Cause::kAnotherOutputServing,
                          Cause::kCodecFileMissing,
                          Cause::kRegistrationRefused,
                          Cause::kCodecFolderUnnamable,
                          Cause::kMappingFailed,
                          Cause::kSyncObjectsFailed,
                          Cause::kAviFailed,
                          Cause::kNoRoomOnDisk};
  for (Language language : {Language::kEnglish, Language::kJapanese}) {
    // Declared inside the language loop, so an English line and its Japanese counterpart are never
    // compared.
    std::wstring firstLines;
    for (Cause a : causes) {
      Warning warning;
      warning.cause = a;
      const std::wstring text = WarningText(warning, language, L"");
      // With no line break, find gives npos and substr keeps the whole text.
      const std::wstring first = text.substr(0, text.find(L'\n'));
      EXPECT_FALSE(first.empty());
      // firstLines joins the earlier lines with "|"; the search for the new line there also fails
      // the test when it is only part of an earlier line.
      EXPECT_EQ(firstLines.find(first), std::wstring::npos) << "two causes, one text";
      firstLines += first + L"|";
    }
  }
}

// Only the primary language decides: Japanese with any sublanguage gives Japanese, and every other
// language, including the other East Asian ones, gives English.
TEST(WarningTexts, JapaneseOnlyWhereTheInterfaceIsJapanese) {
  const struct {
    LANGID language;
    Language expected;
  } cases[] = {
      {MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), Language::kJapanese},
      {MAKELANGID(LANG_JAPANESE, SUBLANG_NEUTRAL), Language::kJapanese},
      {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), Language::kEnglish},
      {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), Language::kEnglish},
      {MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN), Language::kEnglish},
      {MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), Language::kEnglish},
  };
  // On failure the LANGID is printed in hex.
  for (const auto &c : cases)
    EXPECT_EQ(LanguageOfInterface(c.language), c.expected) << std::hex << c.language;
}

// Arguments are numbered from 1, and the count 2 limits which numbers are replaced.
TEST(WarningTexts, FillInReplacesNumberedArgumentsOnly) {
  const std::wstring arguments[] = {L"one", L"%2"};
  const struct {
    const wchar_t *pattern;
    const wchar_t *text;
  } cases[] = {
      {L"%1 and %2", L"one and %2"},  // an argument is not filled in again
      {L"100%% %1", L"100% one"},     {L"%3 stays", L"%3 stays"},
      {L"trailing %", L"trailing %"}, {L"%1%1", L"oneone"},
  };
  // Traced: "%1 and %2" gives "one and %2" because the second argument is the literal "%2"; "%%"
  // yields one "%"; "%3" is past the count and stays; a lone trailing "%" stays; "%1%1" repeats
  // the first argument.
  for (const auto &c : cases) EXPECT_EQ(FillIn(c.pattern, arguments, 2), c.text) << c.pattern;
}

TEST(WarningTexts, SystemReasonPrefersTheFailedResult) {
  // A Win32 error wrapped in a result and the error itself read the same.
  const std::wstring pathNotFound = SystemReason(S_OK, ERROR_PATH_NOT_FOUND);
  // The path-not-found words serve as the reference for the comparisons below.
  EXPECT_FALSE(pathNotFound.empty());
  // The reason ends without a line break, so it fits after "Reason:" on one line.
  EXPECT_NE(pathNotFound.back(), L'\n');
  // A failed result wins over systemError, so ERROR_ACCESS_DENIED is not used here.
  EXPECT_EQ(SystemReason(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), ERROR_ACCESS_DENIED),
            pathNotFound);
  // A result the system has no words for gives the error's words.
  EXPECT_EQ(SystemReason(AVIERR_FILEOPEN, ERROR_PATH_NOT_FOUND), pathNotFound);
  // When neither code has words the reason is empty, which WarningText turns into the hex fallback
  // seen in the table.
  EXPECT_EQ(SystemReason(AVIERR_FILEOPEN, 0), L"");
  // S_OK counts as no failure and 0 as no error, so nothing is left to describe.
  EXPECT_EQ(SystemReason(S_OK, 0), L"");
}

TEST(WarningTexts, AnsiPathsAreWidenedFromTheCodePage) {
  // Code page 932 bytes of "動画\a.avi", as a Japanese host gives them.
  ASSERT_EQ(GetACP(), 932u) << "the tests run under code page 932";
  // This comparison holds only under ANSI code page 932; on any other code page the ASSERT above
  // stops the test before this line.
  EXPECT_EQ(FromAnsiCodePage("C:\\\x93\xae\x89\xe6\\a.avi"), L"C:\\動画\\a.avi");
  // An empty string widens to an empty one rather than failing.
  EXPECT_EQ(FromAnsiCodePage(""), L"");
}

}  // namespace
