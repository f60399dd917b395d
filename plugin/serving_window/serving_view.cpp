/*
 * Turns readings of the run's tally into the serving window's figures and their lines in English
 * or Japanese. StartWatch sets a ServingWatch's baseline once; WatchTally runs at each look,
 * before FiguresOf, so the figures carry a current rate and last-request time. ServingWindowLines
 * then fills each pattern through FillIn and Number. Every tick count comes in as an argument.
 */
#include "serving_view.h"

#include "warning_texts.h"

namespace {

constexpr uint32_t kRateWindowMs = 1000;

struct LinePatterns {
  const wchar_t *caption;
  const wchar_t *avi;
  const wchar_t *served;
  const wchar_t *rate;
  const wchar_t *highest;    // %1 frame, %2 frame count, %3 percentage
  const wchar_t *noneAsked;  // %1 frame count
  const wchar_t *seconds;    // %1 seconds
  const wchar_t *minutes;    // %1 minutes, %2 seconds
  const wchar_t *noRequest;
  const wchar_t *stop;
};

const LinePatterns kEnglish = {
    L"Zelvanoor: serving",
    L"Reference AVI: %1",
    L"Frames served: %1",
    L"Requests per second: %1",
    L"Highest frame asked: %1 of %2 frames (%3%)",
    L"Highest frame asked: none yet (%1 frames)",
    L"Last request: %1 s ago",
    L"Last request: %1 min %2 s ago",
    L"Last request: none yet",
    L"Stop serving",
};

const LinePatterns kJapanese = {
    L"Zelvanoor: フレームサーブ中",
    L"参照 AVI: %1",
    L"提供したフレーム数: %1",
    L"1 秒あたりの要求数: %1",
    L"要求された最大のフレーム: %1（全 %2 フレーム中、%3%）",
    L"要求された最大のフレーム: まだありません（全 %1 フレーム）",
    L"最後の要求: %1 秒前",
    L"最後の要求: %1 分 %2 秒前",
    L"最後の要求: まだありません",
    L"フレームサーブを停止",
};

// Any language but Japanese reads English.
const LinePatterns &PatternsOf(Language language) {
  return language == Language::kJapanese ? kJapanese : kEnglish;
}

std::wstring Fill(const wchar_t *pattern, std::initializer_list<std::wstring> arguments) {
  return FillIn(pattern, arguments.begin(), int(arguments.size()));
}

// 125 tenths read "12.5".
std::wstring Tenths(int32_t tenths) {
  return Number(tenths / 10) + L"." + Number(tenths % 10);
}

// Frame 49 of 200 gives (49 + 1) * 100 / 200 = 25 percent; a frame count of 0 gives 0 instead of
// dividing by it.
std::wstring HighestLine(const LinePatterns &p, const ServingFigures &figures) {
  if (figures.highestFrame < 0) return Fill(p.noneAsked, {Number(figures.frameCount)});
  // The frames up to the highest asked, as a share of the run's: how far an
  // encode that reads in order has got.
  const int64_t percent =
      figures.frameCount > 0 ? (int64_t(figures.highestFrame) + 1) * 100 / figures.frameCount : 0;
  return Fill(p.highest,
              {Number(figures.highestFrame), Number(figures.frameCount), Number(percent)});
}

// Whole seconds, cut down: 125000 ms reads 2 min 5 s.
std::wstring LastRequestLine(const LinePatterns &p, int64_t ms) {
  if (ms < 0) return p.noRequest;
  const int64_t seconds = ms / 1000;
  if (seconds < 60) return Fill(p.seconds, {Number(seconds)});
  return Fill(p.minutes, {Number(seconds / 60), Number(seconds % 60)});
}

}  // namespace

// Requests counted before the window began are the rate's baseline, not part of its first second;
// if there were any, the last request is dated from now.
void StartWatch(ServingWatch *watch, uint32_t now, int32_t requests) {
  *watch = ServingWatch();
  watch->windowStart = now;
  watch->requestsAtWindow = requests;
  watch->requestsSeen = requests;
  watch->anyRequest = requests > 0;
  watch->lastRequestSeen = now;
}

// A moved count dates the last request to this look. Once a whole window has passed, the rate is
// redone: 37 requests over 1250 ms give 37 * 10000 / 1250 = 296 tenths, shown as 29.6.
void WatchTally(ServingWatch *watch, uint32_t now, int32_t requests) {
  if (requests != watch->requestsSeen) {
    watch->requestsSeen = requests;
    watch->anyRequest = true;
    watch->lastRequestSeen = now;
  }
  const uint32_t elapsed = now - watch->windowStart;  // wraps with the tick count
  if (elapsed < kRateWindowMs) return;
  watch->perSecondTenths =
      int32_t(int64_t(requests - watch->requestsAtWindow) * 10000 / int64_t(elapsed));
  watch->windowStart = now;
  watch->requestsAtWindow = requests;
}

ServingFigures FiguresOf(const ServingWatch &watch, uint32_t now, int32_t framesServed,
                         int32_t highestFrame, int32_t frameCount) {
  ServingFigures figures;
  figures.framesServed = framesServed;
  figures.highestFrame = highestFrame;
  figures.frameCount = frameCount;
  figures.perSecondTenths = watch.perSecondTenths;
  // The unsigned difference stays right across the tick count's wrap; widening it keeps -1 for no
  // request.
  figures.msSinceRequest = watch.anyRequest ? int64_t(uint32_t(now - watch.lastRequestSeen)) : -1;
  return figures;
}

ServingLines ServingWindowLines(const std::wstring &aviName, const ServingFigures &figures,
                                Language language) {
  const LinePatterns &p = PatternsOf(language);
  ServingLines lines;
  lines.caption = p.caption;
  lines.avi = Fill(p.avi, {aviName});
  lines.served = Fill(p.served, {Number(figures.framesServed)});
  lines.rate = Fill(p.rate, {Tenths(figures.perSecondTenths)});
  lines.highest = HighestLine(p, figures);
  lines.lastRequest = LastRequestLine(p, figures.msSinceRequest);
  lines.stop = p.stop;
  return lines;
}

std::wstring ServingWindowCaption(Language language) {
  return PatternsOf(language).caption;
}

// Only exactly "0" turns it off: "00" or " 0" leave it on.
bool ServingWindowWanted(const wchar_t *setting) {
  return !setting || std::wstring(setting) != L"0";
}

// Either slash ends a folder; a path ending in one gives an empty name.
std::wstring FileNameOf(const std::wstring &path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
