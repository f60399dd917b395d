/*
 * Builds the warning box texts in English or Japanese from a Warning. WarningText picks the
 * pattern for the warning's cause from kWarningPatterns, gathers the facts that cause names into
 * an argument list in placeholder order, and substitutes them with FillIn. For an AVI failure, the
 * reason argument comes from AviReasonText. It prefers the system's words and otherwise fills a
 * reason pattern with the failing code in hex. Disk sizes come from ByteSize, and Number writes
 * the digits of every figure shown.
 */
#include "warning_texts.h"

#include <vector>

namespace {

// Each text starts with one line that says what happened: the guides quote
// that line. What to do follows after an empty line.
struct WarningPattern {
  Cause cause;
  const wchar_t *english;
  const wchar_t *japanese;
};

// Searched one row at a time by cause, so the order does not matter, and a cause with no row gets
// an empty text. %1, %2 and %3 take the arguments WarningText gathers for that cause in the same
// order, and both languages use the same placeholders.
const WarningPattern kWarningPatterns[] = {
    {Cause::kAnotherOutputServing,
     L"Another output is serving frames through Zelvanoor at this moment.\n\n"
     L"It runs in this host or in another one; only one output can serve at a time. "
     L"Stop that output, then start this one again.",
     L"別の出力が Zelvanoor でフレームサーブ中です。\n\n"
     L"その出力は、このホストまたは別のホストで実行中です。フレームを提供できる出力は一度に 1 "
     L"つだけです。"
     L"その出力を中止してから、もう一度出力してください。"},
    {Cause::kCodecFileMissing,
     L"The codec file is missing beside the plug-in:\n%1\n\n"
     L"Copy it into the plug-in's folder under this name, or install Zelvanoor with its setup "
     L"program.",
     L"プラグインと同じフォルダーに、コーデックのファイルがありません。\n%1\n\n"
     L"この名前でプラグインのフォルダーにコピーするか、セットアップ プログラムで Zelvanoor "
     L"をインストールしてください。"},
    {Cause::kRegistrationRefused,
     L"The codec could not be registered.\n\n"
     L"Windows refused the registration (it needs administrator rights). Video applications "
     L"cannot read this output's AVI file, but the output serves all the "
     L"same: zvpipe works now.\n\n"
     L"To let the applications read it, install Zelvanoor once with its setup program, or start "
     L"the host with \"Run as administrator\".",
     L"コーデックを登録できませんでした。\n\n"
     L"コーデックの登録を Windows が拒否しました（管理者の権限が必要です）。"
     L"この出力の AVI ファイルはビデオのアプリケーションからは読めませんが、"
     L"フレームの提供はこのまま続きます。zvpipe はすぐに使えます。\n\n"
     L"アプリケーションからも読めるようにするには、セットアップ プログラムで Zelvanoor "
     L"を一度インストールするか、ホストを「管理者として実行」で起動してください。"},
    {Cause::kCodecFolderUnnamable,
     L"Applications cannot find the codec in this folder:\n%1\n\n"
     L"Its path has a space, and its drive gives it no short name without one; Windows reads "
     L"a codec's path only up to the first space. The output serves all the same: zvpipe works "
     L"now.\n\n"
     L"To let the applications read this output's AVI file, install Zelvanoor with its setup "
     L"program, or put the plug-in and its codecs into a folder whose path has no spaces.",
     L"このフォルダーのコーデックは、アプリケーションから見つけられません。\n%1\n\n"
     L"パスに空白が含まれ、このドライブでは空白のない短い名前が作られません。"
     L"Windows はコーデックのパスを最初の空白までしか読みません。"
     L"フレームの提供はこのまま続きます。zvpipe はすぐに使えます。\n\n"
     L"アプリケーションからこの出力の AVI ファイルを読めるようにするには、セットアップ "
     L"プログラムで Zelvanoor をインストールするか、プラグインとコーデックを、"
     L"パスに空白のないフォルダーに置いてください。"},
    {Cause::kMappingFailed,
     L"The shared memory for the frames could not be made.\n"
     L"Frame size: %1 × %2 pixels, %3 bytes.\n\n"
     L"Close every application that still has a Zelvanoor reference AVI open (an earlier "
     L"output's frames may have been smaller), and other programs if memory is short; then "
     L"output again.",
     L"FileMappingObjectの作成に失敗しました。\n"
     L"フレーム用の共有メモリを確保できませんでした。\n"
     L"フレームの大きさ: %1 × %2 ピクセル、%3 バイト\n\n"
     L"Zelvanoor の参照 AVI を開いたままのアプリケーションをすべて閉じてください"
     L"（前の出力のフレームが小さかったときに起きます）。メモリが足りなければ、"
     L"ほかのプログラムも閉じてください。それから、もう一度出力してください。"},
    {Cause::kSyncObjectsFailed,
     L"The synchronisation objects could not be made.\n\n"
     L"The host and the applications signal each other through them. Close every application "
     L"that still has a Zelvanoor reference AVI open, and start the host and the applications "
     L"the same way (all with \"Run as administrator\" or all without). If it persists, restart "
     L"Windows.",
     L"同期をとるためのオブジェクトの作成に失敗しました。\n\n"
     L"ホストとアプリケーションは、このオブジェクトで互いに合図を送ります。"
     L"Zelvanoor の参照 AVI を開いたままのアプリケーションをすべて閉じ、"
     L"ホストとアプリケーションを同じ方法で（どれも「管理者として実行」で、"
     L"またはどれもそれなしで）起動してください。"
     L"それでも表示される場合は、Windows を再起動してください。"},
    {Cause::kAviFailed,
     L"The AVI file could not be written.\n"
     L"File: %1\n"
     L"Reason: %2",
     L"AVIファイルの作成に失敗しました。\n"
     L"ファイル: %1\n"
     L"理由: %2"},
    {Cause::kNoRoomOnDisk,
     L"The AVI file does not fit on its disk.\n"
     L"File: %1\n"
     L"Needed: %2\n"
     L"Free: %3\n\n"
     L"Nothing has been written. Make room on that disk, or output to another disk.",
     L"AVIファイルがディスクに収まりません。\n"
     L"ファイル: %1\n"
     L"必要な容量: %2\n"
     L"空き容量: %3\n\n"
     L"ファイルは書き込んでいません。ディスクの空きを増やすか、別のディスクに出力してください。"},
};

struct ReasonPattern {
  AviReason reason;
  const wchar_t *english;
  const wchar_t *japanese;
};

// Read only by AviReasonText. The kSystem row serves just when the system had no words for the
// codes; the other two rows carry no placeholder, so the code passed to them goes unused.
const ReasonPattern kReasonPatterns[] = {
    {AviReason::kTooLarge,
     L"The project is beyond what an AVI file can describe (too many frames, or an audio rate "
     L"too high). See \"Limits\" in the guide.",
     L"プロジェクトが AVI ファイルで表せる範囲を超えています（フレーム数が多すぎるか、"
     L"音声のレートが高すぎます）。ガイドの「制限事項」をご覧ください。"},
    {AviReason::kNoAudioData, L"The host delivered audio without its data.",
     L"ホストから音声のデータが渡されませんでした。"},
    // The system had no words for the codes: %1 is the code.
    {AviReason::kSystem, L"error %1", L"エラー %1"},
};

// Any language other than Japanese gets the English text.
const wchar_t *InLanguage(const wchar_t *english, const wchar_t *japanese, Language language) {
  return language == Language::kJapanese ? japanese : english;
}

// Digits in groups of three, as the figures of a disk's size are read.
std::wstring Grouped(int64_t value) {
  std::wstring digits = Number(value);
  const size_t first = digits[0] == L'-' ? 1 : 0;
  // Example: 1234567 gives "1234567"; a comma goes in before position 4, then before position 1,
  // giving 1,234,567. first keeps a minus sign out of the count, so -1234 becomes -1,234.
  for (size_t at = digits.size(); at > first + 3; at -= 3) digits.insert(at - 3, 1, L',');
  return digits;
}

// A size as Windows shows sizes (GB and MB of 1024), two decimals, with the
// exact byte count after it.
std::wstring ByteSize(int64_t bytes, Language language) {
  // GB from the first figure that would show as 1024.00 MB.
  const int64_t megabyteHundredths = int64_t(double(bytes) * 100.0 / double(1 << 20) + 0.5);
  // The size is rounded to hundredths of a megabyte first: 1,572,864 bytes gives 150, shown as
  // 1.50 MB. The switch to GB is decided on that rounded figure, so 1,073,736,582 bytes, which
  // would round to 1024.00 MB, shows as 1.00 GB instead.
  const bool gigabytes = megabyteHundredths >= 1024 * 100;
  const int64_t hundredths =
      gigabytes ? int64_t(double(bytes) * 100.0 / double(1 << 30) + 0.5) : megabyteHundredths;
  // hundredths % 100 can be a single digit: 105 becomes "1" and "05", so it shows 1.05, not 1.5.
  std::wstring cents = Number(hundredths % 100);
  if (cents.size() < 2) cents.insert(0, 1, L'0');
  const std::wstring size = Number(hundredths / 100) + L"." + cents + (gigabytes ? L" GB" : L" MB");
  return language == Language::kJapanese ? size + L"（" + Grouped(bytes) + L" バイト）"
                                         : size + L" (" + Grouped(bytes) + L" bytes)";
}

// Always eight hex digits after 0x, taken four bits at a time from the top: 5 gives 0x00000005.
std::wstring Hex(uint32_t value) {
  std::wstring digits = L"0x";
  for (int shift = 28; shift >= 0; shift -= 4) digits += L"0123456789ABCDEF"[(value >> shift) & 15];
  return digits;
}

std::wstring AviReasonText(const Warning &warning, Language language,
                           const std::wstring &systemReason) {
  // A kSystem reason that has system words uses them as they are; the patterns serve only
  // otherwise.
  if (warning.aviReason == AviReason::kSystem && !systemReason.empty()) return systemReason;
  for (const ReasonPattern &p : kReasonPatterns) {
    if (p.reason != warning.aviReason) continue;
    // The failed call's result where it failed itself, else the system's error.
    const std::wstring code =
        Hex(FAILED(warning.result) ? uint32_t(warning.result) : uint32_t(warning.systemError));
    return FillIn(InLanguage(p.english, p.japanese, language), &code, 1);
  }
  // An aviReason with no row gives an empty reason.
  return std::wstring();
}

}  // namespace

// Digits by hand: the C library's wide formatting differs between the
// runtimes the plug-in may meet.
std::wstring Number(int64_t value) {
  const bool negative = value < 0;
  // Negating in unsigned arithmetic keeps the most negative int64 in range, where negating the
  // signed value would overflow.
  uint64_t rest = negative ? 0 - uint64_t(value) : uint64_t(value);
  std::wstring digits;
  // A do-while, so that zero still yields the digit 0.
  do {
    digits.insert(digits.begin(), wchar_t(L'0' + rest % 10));
    rest /= 10;
  } while (rest);
  return negative ? L"-" + digits : digits;
}

// Only one digit follows a %, so a pattern can name at most nine arguments. %% gives a single %,
// and a % not followed by a digit within count stays as written, e.g. %3 with two arguments stays
// %3.
std::wstring FillIn(const std::wstring &pattern, const std::wstring *arguments, int count) {
  std::wstring text;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const wchar_t c = pattern[i];
    const wchar_t next = i + 1 < pattern.size() ? pattern[i + 1] : L'\0';
    if (c == L'%' && next == L'%') {
      text += L'%';
      ++i;
    } else if (c == L'%' && next >= L'1' && next <= L'9' && next - L'1' < count) {
      text += arguments[next - L'1'];
      ++i;
    } else {
      text += c;
    }
  }
  return text;
}

Language LanguageOfInterface(LANGID uiLanguage) {
  // Every Japanese sublanguage counts as Japanese, and every other primary language falls back to
  // English.
  return PRIMARYLANGID(uiLanguage) == LANG_JAPANESE ? Language::kJapanese : Language::kEnglish;
}

std::wstring WarningText(const Warning &warning, Language language,
                         const std::wstring &systemReason) {
  std::vector<std::wstring> arguments;
  // The arguments line up with the pattern's placeholders: for kNoRoomOnDisk, %1 is the file, %2
  // the room needed and %3 the room free.
  switch (warning.cause) {
    case Cause::kCodecFileMissing:
    case Cause::kCodecFolderUnnamable:
      arguments = {warning.file};
      break;
    case Cause::kMappingFailed:
      arguments = {Number(warning.width), Number(warning.height), Number(warning.frameBytes)};
      break;
    case Cause::kAviFailed:
      arguments = {warning.file, AviReasonText(warning, language, systemReason)};
      break;
    case Cause::kNoRoomOnDisk:
      arguments = {warning.file, ByteSize(warning.bytesNeeded, language),
                   ByteSize(warning.bytesFree, language)};
      break;
    // These texts name no facts, so the list stays empty.
    case Cause::kAnotherOutputServing:
    case Cause::kRegistrationRefused:
    case Cause::kSyncObjectsFailed:
      break;
  }
  for (const WarningPattern &p : kWarningPatterns)
    if (p.cause == warning.cause)
      return FillIn(InLanguage(p.english, p.japanese, language), arguments.data(),
                    int(arguments.size()));
  // A cause with no pattern row yields an empty text.
  return std::wstring();
}
