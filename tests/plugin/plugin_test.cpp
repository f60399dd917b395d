/*
 * Loads the delivered plug-in module and drives its runOutput entry through the test host, against
 * the real registry, the compressor manager and named kernel objects. The tests check the fixed
 * fields of the exported table. They check that a run serves frame requests from a client thread
 * while the host's abort callback returns 2, and stops when it returns 1. They check that the
 * codec beside whichever module file was loaded is registered while the run serves and
 * unregistered afterwards, and that each setup failure shows exactly one box after releasing what
 * it took. State passed between the host callbacks, the client thread and the test bodies lives in
 * namespace globals.
 */
#include <windows.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "box_watcher.h"
#include "exchange_objects.h"
#include "fourcc.h"
#include "frame_copy.h"
#include "plugin_module.h"
#include "scoped_exchange.h"
#include "test_host.h"
#include "test_support.h"

namespace {

bool SamePath(const std::string &a, const std::string &b) {
  // Paths are compared without regard to case, as Windows treats them.
  return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

bool FileExists(const std::string &path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Opening by name succeeds only while some handle keeps the mapping alive, so after a run this
// tells whether the run released its own handle.
bool ExchangeObjectsExist() {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, ProductExchangeNames().memory);
  if (mapping) CloseHandle(mapping);
  return mapping != nullptr;
}

TEST(PluginTable, HoldsNameFilterInfoAndEntryOnly) {
  ScopedPlugin plugin(DeliveredPluginPath());
  ASSERT_TRUE(plugin.plugin.module) << DeliveredPluginPath();
  OutputPluginTable *table = plugin.table();
  ASSERT_NE(table, nullptr);
  // A second call must give back the same pointer, not a new table.
  EXPECT_EQ(plugin.table(), table) << "every call gives the same table";

  EXPECT_EQ(table->flags, 0);
  EXPECT_EQ(table->reserved4, nullptr);
  EXPECT_EQ(table->reserved5, nullptr);
  for (void *word : table->reserved) EXPECT_EQ(word, nullptr);
  EXPECT_NE(table->runOutput, nullptr);

  EXPECT_STREQ(table->displayName, "Zelvanoor");
  // 41 bytes: the four NUL-terminated strings take 16 + 6 + 14 + 4 = 40, and the literal's own
  // terminator adds the second NUL that ends the filter list.
  const char filter[41] = "AviFile (*.avi)\0*.avi\0AllFile (*.*)\0*.*\0";
  EXPECT_EQ(std::memcmp(table->fileFilter, filter, sizeof filter), 0);
  ASSERT_NE(table->infoText, nullptr);
  // rfind with position 0 checks only for the prefix.
  EXPECT_EQ(std::string(table->infoText).rfind("Zelvanoor ", 0), 0u) << table->infoText;
}

// --- serving ---------------------------------------------------------------

bool objectsSeenWhileServing;
std::string registrationWhileServing;
volatile LONG clientDone;

// Records the state during the first abort call, then signals the command event so that a request
// is pending, and returns 1 to stop the run at once.
int32_t AbortAtOnceAfterPlantingARequest(const TestHostLog &, bool) {
  objectsSeenWhileServing = ExchangeObjectsExist();
  registrationWhileServing = CodecRegistrationValue();
  // A pending request: a serving turn would answer it through fetchVideo.
  HANDLE command = OpenEventA(EVENT_ALL_ACCESS, FALSE, ProductExchangeNames().command);
  if (command) {
    SetEvent(command);
    CloseHandle(command);
  }
  return 1;
}

TEST(OutputRun, AbortAtOnceEndsWithoutServing) {
  TempFolder folder;
  ScopedPlugin plugin(DeliveredPluginPath());
  ASSERT_TRUE(plugin.plugin.module);
  OutputInfo info =
      TestHostInfo(64, 48, 0, 0, folder.file("out.avi"), &AbortAtOnceAfterPlantingARequest);

  // An empty fetchedFrames shows that stopping at the first call ended the run before it answered
  // the planted request.
  EXPECT_EQ(plugin.table()->runOutput(&info), 1);

  const TestHostLog &log = TestHostRecord();
  EXPECT_EQ(log.abortCalls, 1);
  EXPECT_EQ(log.servingReports, 0);
  EXPECT_TRUE(log.fetchedFrames.empty()) << "the loop waited for a request";
  EXPECT_TRUE(objectsSeenWhileServing);
  // The comparison ignores case, so the lowercase name matches the codec file shipped as
  // Zelvanoor.vcm.
  EXPECT_TRUE(SamePath(registrationWhileServing, ProgramFolder() + "\\zelvanoor.vcm"))
      << registrationWhileServing;
  EXPECT_FALSE(CodecRegistered());
  EXPECT_FALSE(ExchangeObjectsExist());
}

struct ClientResult {
  // Frame 5 lies beyond the three-frame run used in ServesRequestsUntilAbortReturnsOne.
  std::vector<int32_t> asked{0, 2, 5};
  std::vector<bool> exact;
  bool lastUnchanged = false;
};
ClientResult clientResult;
constexpr int32_t kServeWidth = 48, kServeHeight = 20;

DWORD WINAPI RequestFramesWhenServing(LPVOID) {
  if (WaitForSingleObject(TestHostServingEvent(), 30000) == WAIT_OBJECT_0) {
    ScopedClient client;
    const TestProject &served = TestHostProject();
    std::vector<uint8_t> image(size_t(TestFrameBytes(served)));
    for (int32_t frame : clientResult.asked) {
      // The 0xA5 marker lets lastUnchanged tell that nothing was copied into the image for the
      // last frame asked.
      std::memset(image.data(), 0xA5, image.size());
      if (client.client.complete())
        RequestFrameCopy(client.client, RequestOf(frame, kServeWidth, kServeHeight), image.data());
      clientResult.exact.push_back(IsTestFrame(served, frame, image.data()));
      clientResult.lastUnchanged =
          std::all_of(image.begin(), image.end(), [](uint8_t b) { return b == 0xA5; });
    }
  }
  InterlockedExchange(&clientDone, 1);
  return 0;
}

// 0 while writing; 2 while serving until the client is through (and at least
// three turns, bounded at 200 turns), then 1.
int32_t TwoUntilClientDone(const TestHostLog &log, bool serving) {
  if (!serving) return 0;
  registrationWhileServing = CodecRegistrationValue();
  // At least three serving turns run even if the client finishes early, and at most 200 run if it
  // never does.
  if (log.abortCallsWhileServing < 3 || (!clientDone && log.abortCallsWhileServing < 200)) return 2;
  return 1;
}

TEST(OutputRun, ServesRequestsUntilAbortReturnsOne) {
  // Without the video bit, too, the objects exist and requests are answered.
  TempFolder folder;
  ScopedPlugin plugin(DeliveredPluginPath());
  ASSERT_TRUE(plugin.plugin.module);
  clientDone = 0;
  OutputInfo info =
      TestHostInfo(kServeWidth, kServeHeight, 3, 0, folder.file("out.avi"), &TwoUntilClientDone);
  HANDLE client = CreateThread(nullptr, 0, &RequestFramesWhenServing, nullptr, 0, nullptr);

  EXPECT_EQ(plugin.table()->runOutput(&info), 1);
  ASSERT_EQ(WaitForSingleObject(client, 30000), DWORD(WAIT_OBJECT_0));
  CloseHandle(client);

  const TestHostLog &log = TestHostRecord();
  // The run has three frames: frame 5 is not asked of the host and brings no image.
  EXPECT_EQ(clientResult.exact, (std::vector<bool>{true, true, false}));
  // Only frames 0 and 2 are asked of the host; frame 5 lies beyond the three frames and is never
  // fetched.
  EXPECT_EQ(log.fetchedFrames, (std::vector<int32_t>{0, 2}));
  EXPECT_TRUE(clientResult.lastUnchanged);
  EXPECT_GE(log.servingReports, 3);
  // One serving report per serving turn.
  EXPECT_EQ(log.servingReports, log.abortCallsWhileServing) << "one report per serving turn";
  EXPECT_TRUE(SamePath(registrationWhileServing, ProgramFolder() + "\\zelvanoor.vcm"))
      << registrationWhileServing;
  EXPECT_FALSE(CodecRegistered());
  EXPECT_FALSE(ExchangeObjectsExist());
}

TEST(OutputRun, RegistersTheCodecBesideACopiedPlugin) {
  TempFolder folder;
  const std::string copy = folder.file("render-out.zvx");
  ASSERT_TRUE(CopyFileA(DeliveredPluginPath().c_str(), copy.c_str(), FALSE));
  // The copied codec takes the copied module's base name, render-out, and the registration must
  // name that file rather than the codec in the program folder.
  ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\Zelvanoor.vcm").c_str(),
                        folder.file("render-out.vcm").c_str(), FALSE));
  {
    ScopedPlugin plugin(copy);
    ASSERT_TRUE(plugin.plugin.module);
    OutputInfo info =
        TestHostInfo(8, 8, 0, 0, folder.file("out.avi"), &AbortAtOnceAfterPlantingARequest);
    EXPECT_EQ(plugin.table()->runOutput(&info), 1);
  }
  EXPECT_TRUE(SamePath(registrationWhileServing, folder.path() + "\\render-out.vcm"))
      << registrationWhileServing;
  DeleteFileA(folder.file("out.avi").c_str());
}

// --- setup failures --------------------------------------------------------

LRESULT CALLBACK AcceptEverything(DWORD_PTR, HDRVR, UINT, LPARAM, LPARAM) {
  return 1;
}

int32_t AbortAlways(const TestHostLog &, bool) {
  return 1;
}

// What a failure case leaves in the way of the output run, held until the
// case is over.
struct Obstacle {
  HANDLE object = nullptr;
  bool codecFunction = false;
  // Runs when each case ends, even when an assertion has stopped it. ICRemove is called only when
  // ICInstall succeeded.
  ~Obstacle() {
    if (object) CloseHandle(object);
    if (codecFunction) ICRemove(kFourCCVidc, kFourCCZvnr, 0);
  }
};

enum class Block {
  kCodecFunction,
  kNothing,
  kSmallRegion,
  kCommandNameTaken,
  kCodecFileMissing  // the plug-in copied into a folder of its own, alone
};

struct SetupFailure {
  const char *name;
  Block block;
  int32_t width;
  const wchar_t *message;
};

// The boxes' first lines, in Japanese: the tests run on a Japanese interface.
const SetupFailure kSetupFailures[] = {
    {"width 0", Block::kNothing, 0, L"FileMappingObjectの作成に失敗しました。"},
    {"region of that name too small", Block::kSmallRegion, 640,
     L"FileMappingObjectの作成に失敗しました。"},
    {"command event name taken", Block::kCommandNameTaken, 64,
     L"同期をとるためのオブジェクトの作成に失敗しました。"},
    {"plug-in without its codec file", Block::kCodecFileMissing, 64,
     L"プラグインと同じフォルダーに、コーデックのファイルがありません。"},
};

// kNothing fails through the width of 0, and kCodecFileMissing through the module being copied
// alone in the test below, so neither needs anything placed here.
void Place(Block block, Obstacle *obstacle) {
  switch (block) {
    case Block::kCodecFunction:
      obstacle->codecFunction = ICInstall(kFourCCVidc, kFourCCZvnr, LPARAM(&AcceptEverything),
                                          nullptr, ICINSTALL_FUNCTION) == TRUE;
      break;
    case Block::kSmallRegion:
      // A region of 4096 bytes, far smaller than the 640 × 360 case needs: 640 × 360 × 3 = 691200
      // bytes.
      obstacle->object = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                            ProductExchangeNames().memory);
      break;
    case Block::kCommandNameTaken:
      // A mutex that holds the command event's name, so the run cannot create an event under that
      // name.
      obstacle->object = CreateMutexA(nullptr, FALSE, ProductExchangeNames().command);
      break;
    case Block::kNothing:
    case Block::kCodecFileMissing:
      break;
  }
}

bool CodecFunctionStillInstalled() {
  // A query-mode open succeeds only while some handler for this type and handler code is
  // installed.
  HIC codec = ICOpen(kFourCCVidc, kFourCCZvnr, ICMODE_QUERY);
  if (codec) ICClose(codec);
  return codec != nullptr;
}

TEST(OutputRun, SetupFailureShowsOneBoxAfterReleasingEverything) {
  for (const SetupFailure &c : kSetupFailures) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    Obstacle obstacle;
    Place(c.block, &obstacle);
    if (c.block != Block::kNothing && c.block != Block::kCodecFileMissing) {
      ASSERT_TRUE(obstacle.object || obstacle.codecFunction);
    }
    std::string pluginPath = DeliveredPluginPath();
    if (c.block == Block::kCodecFileMissing) {
      // The module alone in a temporary folder, with no codec file beside it.
      pluginPath = folder.file("zelvanoor." ZELVANOOR_PLUGIN_EXT);
      ASSERT_TRUE(CopyFileA(DeliveredPluginPath().c_str(), pluginPath.c_str(), FALSE));
    }
    ScopedPlugin plugin(pluginPath);
    ASSERT_TRUE(plugin.plugin.module);
    OutputInfo info = TestHostInfo(c.width, 360, 10, kOutputHasVideo | kOutputHasAudio,
                                   folder.file("out.avi"), &AbortAlways);

    BoxWatcher watcher;
    const int32_t result = plugin.table()->runOutput(&info);
    const std::vector<BoxSeen> boxes = watcher.finish();

    EXPECT_EQ(result, 0);
    ASSERT_EQ(boxes.size(), 1u);
    const std::wstring &text = boxes[0].wideText;
    EXPECT_EQ(text.substr(0, text.find(L'\n')), c.message);
    if (c.block == Block::kCodecFileMissing) {
      // The interface is Japanese, so the expected path is converted from code page 932.
      EXPECT_NE(text.find(FromCodePage932(folder.file("zelvanoor.vcm"))), std::wstring::npos)
          << "the box names the missing file";
    }
    if (c.width == 640) {
      EXPECT_NE(text.find(L"640 × 360 ピクセル、691200 バイト"), std::wstring::npos);
    }
    EXPECT_FALSE(boxes[0].codecRegistered) << "registration left while the box shows";
    // Only the small-region obstacle keeps a mapping of that name open while the box shows.
    EXPECT_EQ(boxes[0].mappingOpenable, c.block == Block::kSmallRegion);
    EXPECT_FALSE(boxes[0].finishEventOpenable);
    EXPECT_FALSE(CodecRegistered());
    EXPECT_EQ(ExchangeObjectsExist(), c.block == Block::kSmallRegion);
    // The failure comes before the host is asked anything: no abort calls and no writing reports.
    EXPECT_EQ(TestHostRecord().abortCalls + TestHostRecord().writingReports, 0);
    EXPECT_FALSE(FileExists(folder.file("out.avi")));
  }
}

// --- a refused registration ------------------------------------------------

BoxWatcher *servingBoxes;

// 0 while writing; 2 while serving until the client is through and the box
// has been seen (bounded at 400 turns), then 1.
int32_t TwoUntilClientDoneAndBoxSeen(const TestHostLog &log, bool serving) {
  if (!serving) return 0;
  // Unlike the callbacks that wait only for the client, this one also waits until the watcher has
  // seen the box, capped at 400 turns.
  if (log.abortCallsWhileServing < 400 && (!clientDone || servingBoxes->seenSoFar().empty()))
    return 2;
  return 1;
}

TEST(OutputRun, RefusedRegistrationStillServesAndSaysSoOnce) {
  TempFolder folder;
  Obstacle obstacle;
  Place(Block::kCodecFunction, &obstacle);
  ASSERT_TRUE(obstacle.codecFunction);
  ScopedPlugin plugin(DeliveredPluginPath());
  ASSERT_TRUE(plugin.plugin.module);
  clientDone = 0;
  // Clears the results left by ServesRequestsUntilAbortReturnsOne; asked goes back to frames 0, 2
  // and 5, all of which lie within this run's 6 frames.
  clientResult = ClientResult();
  OutputInfo info = TestHostInfo(kServeWidth, kServeHeight, 6, kOutputHasVideo,
                                 folder.file("out.avi"), &TwoUntilClientDoneAndBoxSeen);
  BoxWatcher watcher;
  servingBoxes = &watcher;
  HANDLE client = CreateThread(nullptr, 0, &RequestFramesWhenServing, nullptr, 0, nullptr);

  EXPECT_EQ(plugin.table()->runOutput(&info), 1);
  ASSERT_EQ(WaitForSingleObject(client, 30000), DWORD(WAIT_OBJECT_0));
  CloseHandle(client);
  const std::vector<BoxSeen> boxes = watcher.finish();
  servingBoxes = nullptr;

  EXPECT_EQ(clientResult.exact, (std::vector<bool>{true, true, true}));
  ASSERT_EQ(boxes.size(), 1u);
  const std::wstring &text = boxes[0].wideText;
  EXPECT_EQ(text.substr(0, text.find(L'\n')), L"コーデックを登録できませんでした。");
  EXPECT_NE(text.find(L"zvpipe はすぐに使えます。"), std::wstring::npos) << "what to do";
  EXPECT_TRUE(boxes[0].finishEventOpenable) << "the box shows while the run serves";
  EXPECT_TRUE(FileExists(folder.file("out.avi")));
  EXPECT_TRUE(CodecFunctionStillInstalled()) << "a refused registration removed another's";
  EXPECT_FALSE(ExchangeObjectsExist());
}

}  // namespace
