// The serving window's lines in both languages, the figures it measures
// between two looks at the tally, and the setting that turns it off.
#include "serving_view.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ServingFigures Figures(int32_t served, int32_t highest, int32_t count, int32_t tenths,
                       int64_t msSince) {
  ServingFigures figures;
  figures.framesServed = served;
  figures.highestFrame = highest;
  figures.frameCount = count;
  figures.perSecondTenths = tenths;
  figures.msSinceRequest = msSince;
  return figures;
}

struct LinesCase {
  const char *name;
  const wchar_t *aviName;
  ServingFigures figures;
  Language language;
  ServingLines lines;
};

const LinesCase kLinesCases[] = {
    {"nothing asked yet, English",
     L"project.avi",
     Figures(0, -1, 300, 0, -1),
     Language::kEnglish,
     {L"Zelvanoor: serving", L"Reference AVI: project.avi", L"Frames served: 0",
      L"Requests per second: 0.0", L"Highest frame asked: none yet (300 frames)",
      L"Last request: none yet", L"Stop serving"}},
    {"nothing asked yet, Japanese",
     L"空.avi",
     Figures(0, -1, 0, 0, -1),
     Language::kJapanese,
     {L"Zelvanoor: フレームサーブ中", L"参照 AVI: 空.avi", L"提供したフレーム数: 0",
      L"1 秒あたりの要求数: 0.0", L"要求された最大のフレーム: まだありません（全 0 フレーム）",
      L"最後の要求: まだありません", L"フレームサーブを停止"}},
    // The frames up to frame 220 are 221 of 300: 73 %, rounded down.
    {"half way, Japanese",
     L"動画 %1 1.avi",
     Figures(221, 220, 300, 298, 3999),
     Language::kJapanese,
     {L"Zelvanoor: フレームサーブ中", L"参照 AVI: 動画 %1 1.avi", L"提供したフレーム数: 221",
      L"1 秒あたりの要求数: 29.8", L"要求された最大のフレーム: 220（全 300 フレーム中、73%）",
      L"最後の要求: 3 秒前", L"フレームサーブを停止"}},
    {"last frame asked, quiet since, English",
     L"project.avi",
     Figures(1234, 299, 300, 5, 125000),
     Language::kEnglish,
     {L"Zelvanoor: serving", L"Reference AVI: project.avi", L"Frames served: 1234",
      L"Requests per second: 0.5", L"Highest frame asked: 299 of 300 frames (100%)",
      L"Last request: 2 min 5 s ago", L"Stop serving"}},
    {"minutes, Japanese",
     L"a.avi",
     Figures(7, 6, 8, 12, 60000),
     Language::kJapanese,
     {L"Zelvanoor: フレームサーブ中", L"参照 AVI: a.avi", L"提供したフレーム数: 7",
      L"1 秒あたりの要求数: 1.2", L"要求された最大のフレーム: 6（全 8 フレーム中、87%）",
      L"最後の要求: 1 分 0 秒前", L"フレームサーブを停止"}},
};

TEST(ServingView, LinesInBothLanguages) {
  for (const LinesCase &c : kLinesCases) {
    SCOPED_TRACE(c.name);
    const ServingLines lines = ServingWindowLines(c.aviName, c.figures, c.language);
    EXPECT_EQ(lines.caption, c.lines.caption);
    EXPECT_EQ(lines.avi, c.lines.avi);
    EXPECT_EQ(lines.served, c.lines.served);
    EXPECT_EQ(lines.rate, c.lines.rate);
    EXPECT_EQ(lines.highest, c.lines.highest);
    EXPECT_EQ(lines.lastRequest, c.lines.lastRequest);
    EXPECT_EQ(lines.stop, c.lines.stop);
    EXPECT_EQ(ServingWindowCaption(c.language), c.lines.caption);
  }
}

// One look at the tally: at `now` the count is `requests`; then what the
// window shows at `shownAt`.
struct Look {
  uint32_t now;
  int32_t requests;
  uint32_t shownAt;
  int32_t tenths;
  int64_t msSince;
};

struct WatchCase {
  const char *name;
  uint32_t start;
  int32_t requestsAtStart;
  std::vector<Look> looks;
};

TEST(ServingView, RateOverWholeSecondsAndTimeSinceTheCountMoved) {
  const WatchCase cases[] = {
      {"from the start",
       1000,
       0,
       {
           {1500, 0, 1500, 0, -1},       // nothing yet
           {1700, 3, 2100, 0, 400},      // moved; less than a second measured
           {2000, 15, 2000, 150, 0},     // 15 requests over the first second
           {2500, 15, 4000, 150, 2000},  // the rate stands until the next second is whole
           {3600, 15, 3600, 0, 1600},    // a second without requests
       }},
      {"across the tick count's wrap",
       0xFFFFFE00u,
       0,
       {
           {0x100, 20, 0x100, 0, 0},      // 768 ms: no whole second yet
           {0x300, 30, 0x400, 234, 256},  // 30 requests over 1280 ms
       }},
      {"started while requests came",
       5000,
       40,
       {
           {5000, 40, 5300, 0, 300},  // the count was moving when the window came
           {6000, 52, 6000, 120, 0},
       }},
  };
  for (const WatchCase &c : cases) {
    SCOPED_TRACE(c.name);
    ServingWatch watch;
    StartWatch(&watch, c.start, c.requestsAtStart);
    for (const Look &look : c.looks) {
      SCOPED_TRACE(look.now);
      WatchTally(&watch, look.now, look.requests);
      const ServingFigures figures = FiguresOf(watch, look.shownAt, 9, 4, 10);
      EXPECT_EQ(figures.perSecondTenths, look.tenths);
      EXPECT_EQ(figures.msSinceRequest, look.msSince);
      EXPECT_EQ(figures.framesServed, 9);
      EXPECT_EQ(figures.highestFrame, 4);
      EXPECT_EQ(figures.frameCount, 10);
    }
  }
}

TEST(ServingView, OnlyZeroTurnsTheWindowOff) {
  EXPECT_FALSE(ServingWindowWanted(L"0"));
  const wchar_t *on[] = {nullptr, L"", L"1", L"00", L"off", L" 0"};
  for (const wchar_t *setting : on) EXPECT_TRUE(ServingWindowWanted(setting)) << (setting ? 1 : 0);
}

TEST(ServingView, AviNameIsTheFileNameAlone) {
  EXPECT_EQ(FileNameOf(L"C:\\Videos\\動画\\project.avi"), L"project.avi");
  EXPECT_EQ(FileNameOf(L"D:/out/x.avi"), L"x.avi");
  EXPECT_EQ(FileNameOf(L"plain.avi"), L"plain.avi");
}

}  // namespace
