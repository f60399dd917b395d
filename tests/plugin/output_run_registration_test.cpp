// The output run's registrations together, through a fake of the registry
// calls: the other bitness's entry is made once the own codec is registered
// and removed after it, while the run still holds off any other run; an
// installed codec's entries stay from the run's start to its end; a refused
// other entry leaves the run serving without a box; a refused own entry leaves
// it serving with one box; a run that fails after registering leaves no entry.
#include <windows.h>
// vfw.h builds on the types of windows.h.
#include <vfw.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "box_watcher.h"
#include "codec_path.h"
#include "exchange_objects.h"
#include "fake_registry.h"
#include "frame_copy.h"
#include "messages.h"
#include "output_run.h"
#include "scoped_exchange.h"
#include "test_host.h"
#include "test_support.h"
#include "warning_texts.h"

namespace {

// The path that tests expect the run to write into the 64-bit view; SetUp copies it into
// otherCodecPath.
const char kOtherCodec[] = "C:\\Host\\Plugins\\zelvanoor64.vcm";
// Where the setup program puts the codecs: both called Zelvanoor.vcm.
const char kInstalled32[] = "C:\\Program Files (x86)\\Zelvanoor\\Zelvanoor.vcm";
const char kInstalled64[] = "C:\\Program Files\\Zelvanoor\\Zelvanoor.vcm";

// Installed as the interface language in SetUp, so the texts of the boxes can be compared with
// English strings on any machine; TearDown puts the platform calls back.
LANGID WINAPI EnglishInterface() {
  return MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}

// A snapshot taken by the onWrite hook at each install, set, remove and delete, before that write
// takes effect. ownCodecRegistered reads the 32-bit view, which is the plug-in's own in these
// tests.
struct WriteSeen {
  std::string what;
  bool ownCodecRegistered;
  bool anotherRunCouldStart;
};
// Globals, because onWrite is a plain function pointer with no context; watched must point at the
// registry whose hook is firing.
std::vector<WriteSeen> writes;
FakeRegistry *watched;

DWORD WINAPI TryToClaim(LPVOID result) {
  // The claim is a mutex owned by the thread that serves: asked from another.
  HANDLE claim = ClaimServingRun();
  *static_cast<bool *>(result) = claim != nullptr;
  // Releasing the claim at once means the probe does not itself hold off the run it is checking.
  if (claim) ReleaseServingRun(claim);
  return 0;
}

// Probes from a fresh thread because the thread that owns a mutex can acquire it again; asked from
// the serving thread, the claim would always look free.
bool AnotherRunCouldStart() {
  bool claimed = false;
  HANDLE thread = CreateThread(nullptr, 0, TryToClaim, &claimed, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return claimed;
}

void NoteWrite(const std::string &what) {
  writes.push_back({what, watched->view32.entry.present, AnotherRunCouldStart()});
}

class RunRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveStaleCodecRegistration();
    writes.clear();
    watched = &registry;
    // The tests compare the view entries with these buffers: the own codec beside the test
    // program, and the other codec at a fixed path.
    lstrcpyA(codecPath, (ProgramFolder() + "\\Zelvanoor.vcm").c_str());
    lstrcpyA(otherCodecPath, kOtherCodec);
    registry.onWrite = NoteWrite;
    run.shape.width = 64;
    run.shape.height = 48;
    run.shape.frameCount = 10;
    run.shape.rate = 25;
    run.shape.scale = 1;
    // A 32-bit plug-in on 64-bit Windows, with the 64-bit codec beside it.
    run.codecs.calls = registry.calls();
    run.codecs.pluginBits = 32;
    registry.processBits = 32;
    warningCalls.uiLanguage = EnglishInterface;
  }
  void TearDown() override {
    warningCalls = PlatformWarningCalls();
    watched = nullptr;
  }

  FakeRegistry registry;
  OutputRun run;
};

// Expects exactly four writes, in this order: own install, other set, own remove, other delete.
// The other entry's lifetime lies inside the own entry's lifetime.
TEST_F(RunRegistration, BothEntriesLastFromTheOwnRegistrationToItsRemoval) {
  BoxWatcher boxes;
  ASSERT_EQ(OpenExchange(&run), 1);
  // OpenExchange has returned 1, so the run is serving, and both entries are present.
  EXPECT_EQ(registry.view32.entry.data, codecPath);
  EXPECT_EQ(registry.view64.entry.data, kOtherCodec);
  CloseExchange(&run);
  EXPECT_TRUE(boxes.finish().empty());

  ASSERT_EQ(writes.size(), 4u);
  EXPECT_EQ(writes[0].what, std::string("install 32 ") + codecPath);
  EXPECT_EQ(writes[1].what, std::string("set 64 ") + kOtherCodec);
  EXPECT_TRUE(writes[1].ownCodecRegistered) << "the own codec comes first";
  EXPECT_EQ(writes[2].what, "remove 32");
  EXPECT_EQ(writes[3].what, "delete 64");
  EXPECT_FALSE(writes[3].ownCodecRegistered) << "removed after the own codec, as before";
  for (const WriteSeen &write : writes)
    EXPECT_FALSE(write.anotherRunCouldStart) << write.what << ": while another run may start";
  EXPECT_FALSE(registry.view32.entry.present);
  EXPECT_FALSE(registry.view64.entry.present);
  // Once CloseExchange returns, the claim is free again.
  EXPECT_TRUE(AnotherRunCouldStart());
}

TEST_F(RunRegistration, RefusedOtherEntryLeavesTheRunServingWithoutABox) {
  // setStatus refuses only RegSetValueEx, so the own ICInstall still succeeds; with no other entry
  // written, the run has nothing to delete.
  registry.setStatus = ERROR_ACCESS_DENIED;
  BoxWatcher boxes;
  ASSERT_EQ(OpenExchange(&run), 1);
  EXPECT_EQ(registry.view32.entry.data, codecPath);
  ExchangeClient client = OpenExchangeObjects();
  // The exchange objects do not depend on either entry, so a client can still open them by name.
  EXPECT_TRUE(client.complete()) << "a client of the run's own bitness still finds it";
  CloseExchangeObjects(&client);
  CloseExchange(&run);
  EXPECT_TRUE(boxes.finish().empty());
  EXPECT_FALSE(registry.view64.entry.present);
  EXPECT_TRUE(registry.Logged("delete").empty());
  EXPECT_FALSE(registry.view32.entry.present);
}

TEST_F(RunRegistration, RunThatCannotMapItsRegionLeavesNoEntry) {
  // A region of the run's name, too small for its frames.
  HANDLE small = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16,
                                    ProductExchangeNames().memory);
  ASSERT_NE(small, nullptr);
  BoxWatcher boxes;
  EXPECT_EQ(OpenExchange(&run), 0);
  const std::vector<BoxSeen> seen = boxes.finish();
  CloseHandle(small);
  ASSERT_EQ(seen.size(), 1u);
  // A real box on an English interface, stating the frame's size.
  const std::wstring expected =
      L"The shared memory for the frames could not be made.\n"
      L"Frame size: 64 × 48 pixels, 9216 bytes.\n\n";
  EXPECT_EQ(seen[0].wideText.substr(0, expected.size()), expected);
  // Registration came before the mapping failed: one set, then the run undid the other entry and
  // then its own.
  EXPECT_EQ(registry.Logged("set").size(), 1u);
  EXPECT_EQ(registry.Logged("delete"), std::vector<std::string>{"delete 64"});
  EXPECT_EQ(registry.Logged("remove"), std::vector<std::string>{"remove 32"});
  EXPECT_FALSE(registry.view64.entry.present);
  EXPECT_FALSE(registry.view32.entry.present);
}

// --- an installed codec ------------------------------------------------------

enum class Held { kNothing, kInstalled, kOurLeftover, kOtherProduct };

// kOurLeftover names the same paths the run itself writes, and the cases expect the run to replace
// those. kOtherProduct names an unrelated driver.
FakeEntry EntryOf(Held held, const char *installed, const std::string &ours) {
  switch (held) {
    case Held::kNothing:
      return FakeEntry();
    case Held::kInstalled:
      return PathEntry(installed);
    case Held::kOurLeftover:
      return PathEntry(ours);
    case Held::kOtherProduct:
      return PathEntry("C:\\Windows\\System32\\othervid.dll");
  }
  // Reached only with a value outside the enum.
  return FakeEntry();
}

bool SameEntry(const FakeEntry &a, const FakeEntry &b) {
  // Two absent entries compare equal, whatever stale type or data they carry.
  return a.present == b.present && (!a.present || (a.type == b.type && a.data == b.data));
}

struct InstalledCase {
  const char *name;
  Held own;      // the 32-bit view, the plug-in's own
  Held other;    // the 64-bit view
  bool besides;  // the codec files lie beside the plug-in
  // The result OpenExchange is expected to give: 1 when serving, 0 when it failed.
  int32_t opened;
  bool ownRegistered;    // the run installs (and removes) the own entry
  bool otherRegistered;  // the run writes (and deletes) the other entry
};

TEST_F(RunRegistration, InstalledCodecStaysAsItIsFromStartToEnd) {
  const InstalledCase cases[] = {
      {"both installed, no codec beside the plug-in", Held::kInstalled, Held::kInstalled, false, 1,
       false, false},
      {"both installed, codecs beside the plug-in too", Held::kInstalled, Held::kInstalled, true, 1,
       false, false},
      {"own view installed", Held::kInstalled, Held::kNothing, true, 1, false, true},
      {"other view installed", Held::kNothing, Held::kInstalled, true, 1, true, false},
      {"our leftovers at the plug-in's own paths", Held::kOurLeftover, Held::kOurLeftover, true, 1,
       true, true},
      {"another product's own entry: replaced for the run, as ICInstall does", Held::kOtherProduct,
       Held::kNothing, true, 1, true, true},
      {"nothing installed and no codec beside the plug-in", Held::kNothing, Held::kInstalled, false,
       0, false, false},
  };
  for (const InstalledCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh registry and a fresh run, so no entry or log line carries over from
    // one case to the next.
    FakeRegistry cased;
    watched = &cased;
    cased.processBits = 32;
    cased.view32.entry = EntryOf(c.own, kInstalled32, codecPath);
    cased.view64.entry = EntryOf(c.other, kInstalled64, kOtherCodec);
    // fileAttributes applies to every path, so `besides` false makes both codec files look
    // missing.
    cased.fileAttributes = c.besides ? FILE_ATTRIBUTE_NORMAL : INVALID_FILE_ATTRIBUTES;
    const FakeEntry ownBefore = cased.view32.entry;
    const FakeEntry otherBefore = cased.view64.entry;
    OutputRun fresh;
    fresh.shape = run.shape;
    fresh.codecs.calls = cased.calls();
    fresh.codecs.pluginBits = 32;

    BoxWatcher boxes;
    const int32_t opened = OpenExchange(&fresh);
    // The entries are taken while the run serves, before CloseExchange, to be compared both with
    // the state before the run and with the state after it.
    const FakeEntry ownServing = cased.view32.entry;
    const FakeEntry otherServing = cased.view64.entry;
    // A failed open is not closed; after it the case still checks that no key is left open and
    // that the claim is free.
    if (opened == 1) CloseExchange(&fresh);
    const std::vector<BoxSeen> seen = boxes.finish();

    EXPECT_EQ(opened, c.opened);
    // Each registration is done and undone exactly once, or not at all.
    EXPECT_EQ(cased.Logged("install").size(), c.ownRegistered ? 1u : 0u);
    EXPECT_EQ(cased.Logged("remove").size(), c.ownRegistered ? 1u : 0u);
    EXPECT_EQ(cased.Logged("set").size(), c.otherRegistered ? 1u : 0u);
    EXPECT_EQ(cased.Logged("delete").size(), c.otherRegistered ? 1u : 0u);
    if (c.ownRegistered) {
      EXPECT_EQ(ownServing.data, codecPath);
      EXPECT_FALSE(cased.view32.entry.present);
    } else {
      EXPECT_TRUE(SameEntry(ownServing, ownBefore));
      EXPECT_TRUE(SameEntry(cased.view32.entry, ownBefore));
    }
    if (c.otherRegistered) {
      EXPECT_EQ(otherServing.data, kOtherCodec);
      EXPECT_FALSE(cased.view64.entry.present);
    } else {
      EXPECT_TRUE(SameEntry(otherServing, otherBefore));
      EXPECT_TRUE(SameEntry(cased.view64.entry, otherBefore));
    }
    if (c.opened == 1) {
      EXPECT_TRUE(seen.empty());
    } else {
      // Only the last case fails: with no own entry and no codec file, the run opens nothing and
      // names the missing file in one box.
      ASSERT_EQ(seen.size(), 1u);
      const std::wstring expected =
          L"The codec file is missing beside the plug-in:\n" + FromAnsiCodePage(codecPath) + L"\n";
      EXPECT_EQ(seen[0].wideText.substr(0, expected.size()), expected);
    }
    EXPECT_EQ(cased.openKeys, 0);
    EXPECT_TRUE(AnotherRunCouldStart());
  }
}

// --- a refused registration --------------------------------------------------

constexpr int32_t kWidth = 40, kHeight = 16, kFrames = 6;
// All three frames lie within the run's kFrames of 6.
const int32_t kAsked[] = {0, 3, 5};

struct ClientSeen {
  std::vector<bool> exact;
  // Set with InterlockedExchange from the client thread and read by the host callback on the run's
  // thread.
  volatile LONG done = 0;
};
ClientSeen clientSeen;
BoxWatcher *refusedBoxes;

// A client as zvpipe is one: through the exchange alone, with no codec.
DWORD WINAPI FetchFramesWhenServing(LPVOID) {
  // Waits up to 30 seconds for the host to report serving. On a timeout it records no frames but
  // still sets done, so the serving callback can stop.
  if (WaitForSingleObject(TestHostServingEvent(), 30000) == WAIT_OBJECT_0) {
    ScopedClient client;
    const TestProject &served = TestHostProject();
    std::vector<uint8_t> image(size_t(TestFrameBytes(served)));
    for (int32_t frame : kAsked) {
      // A copy that never happens leaves this marker, which then fails IsTestFrame.
      std::memset(image.data(), 0x5A, image.size());
      // An incomplete client skips the request, so that frame records false.
      if (client.client.complete())
        RequestFrameCopy(client.client, RequestOf(frame, kWidth, kHeight), image.data());
      clientSeen.exact.push_back(IsTestFrame(served, frame, image.data()));
    }
  }
  InterlockedExchange(&clientSeen.done, 1);
  return 0;
}

bool NoticeShown() {
  if (refusedBoxes) return !refusedBoxes->seenSoFar().empty();
  // Without a watcher, it looks for a window of the standard dialog class with the title the run's
  // boxes use.
  return FindWindowA("#32770", "Zelvanoor") != nullptr;
}

// Writing: go on. Serving: until the client is through and the box has been
// seen (bounded at 400 turns), then stop.
int32_t ServeUntilClientAndBox(const TestHostLog &log, bool serving) {
  if (!serving) return 0;
  // 0 keeps the host writing, 2 serves one more turn, and 1 stops. The cap of 400 serving turns
  // ends the run even if the client or the box never arrives, so the test's expectations fail
  // instead of hanging.
  if ((!clientSeen.done || !NoticeShown()) && log.abortCallsWhileServing < 400) return 2;
  return 1;
}

// Gives the frame count of the file's first video stream, or -1 if the file, the stream or its
// info cannot be read. AVIFileInit and AVIFileExit are paired around each call.
int32_t AviVideoLength(const std::string &path) {
  PAVIFILE file = nullptr;
  int32_t length = -1;
  AVIFileInit();
  if (AVIFileOpenA(&file, path.c_str(), OF_READ | OF_SHARE_DENY_NONE, nullptr) == 0) {
    PAVISTREAM stream = nullptr;
    if (AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) == 0) {
      AVISTREAMINFOA info = {};
      if (AVIStreamInfoA(stream, &info, sizeof info) == 0) length = int32_t(info.dwLength);
      AVIStreamRelease(stream);
    }
    AVIFileRelease(file);
  }
  AVIFileExit();
  return length;
}

class RefusedRegistration : public RunRegistration {
 protected:
  void SetUp() override {
    RunRegistration::SetUp();
    // Both registrations are refused: the own install returns FALSE and the other set is denied.
    registry.installResult = FALSE;
    registry.setStatus = ERROR_ACCESS_DENIED;
    clientSeen.exact.clear();
    clientSeen.done = 0;
    refusedBoxes = nullptr;
  }

  int32_t Run(const std::string &avi) {
    OutputInfo info = TestHostInfo(kWidth, kHeight, kFrames, kOutputHasVideo | kOutputHasAudio, avi,
                                   &ServeUntilClientAndBox);
    // The client thread starts before the run, so it is already waiting on the serving event. The
    // run itself executes on this thread, and the client is joined only after it returns.
    HANDLE client = CreateThread(nullptr, 0, &FetchFramesWhenServing, nullptr, 0, nullptr);
    const int32_t result = RunOutputIn(&run, &info);
    EXPECT_EQ(WaitForSingleObject(client, 30000), DWORD(WAIT_OBJECT_0));
    CloseHandle(client);
    return result;
  }
};

TEST_F(RefusedRegistration, RunServesAndTellsWhatToDoInOneBox) {
  TempFolder folder;
  BoxWatcher boxes;
  refusedBoxes = &boxes;
  // The run still writes its AVI and then serves, so it reports 1 despite the refusals.
  EXPECT_EQ(Run(folder.file("out.avi")), 1);
  const std::vector<BoxSeen> seen = boxes.finish();
  refusedBoxes = nullptr;

  EXPECT_EQ(clientSeen.exact, (std::vector<bool>{true, true, true}));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].wideText,
            L"The codec could not be registered.\n\n"
            L"Windows refused the registration (it needs administrator rights). Video "
            L"applications cannot read this output's AVI file, but the output serves all the "
            L"same: zvpipe works now.\n\n"
            L"To let the applications read it, install Zelvanoor once with its setup program, or "
            L"start the host with \"Run as administrator\".");
  EXPECT_TRUE(seen[0].finishEventOpenable) << "the box shows while the run serves";
  // Six video frames written before serving show that the refusal did not cut the writing short.
  EXPECT_EQ(AviVideoLength(folder.file("out.avi")), kFrames) << "the run's AVI";
  EXPECT_EQ(registry.Logged("install").size(), 1u);
  // A refused install wrote nothing, so there is nothing for the run to remove.
  EXPECT_TRUE(registry.Logged("remove").empty()) << "nothing of ours to remove";
  EXPECT_FALSE(registry.view32.entry.present);
  EXPECT_FALSE(registry.view64.entry.present);
}

TEST_F(RefusedRegistration, BoxLeftOpenGoesWithTheRun) {
  TempFolder folder;
  // With no watcher set, NoticeShown finds the box by its window; once the run returns, that
  // window must be gone.
  EXPECT_EQ(Run(folder.file("out.avi")), 1);
  EXPECT_EQ(clientSeen.exact, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(FindWindowA("#32770", "Zelvanoor"), nullptr) << "the box outlived the run";
  EXPECT_EQ(AviVideoLength(folder.file("out.avi")), kFrames);
}

// --- a plug-in folder with a space ---------------------------------------------

namespace spaced {

const char kCodec[] = "C:\\Host Folder\\Plugins\\zelvanoor.vcm";
const char kOtherCodec[] = "C:\\Host Folder\\Plugins\\zelvanoor64.vcm";
// As the volume shortens them, and as the entries must then name them.
const char kShortCodec[] = "C:\\HOSTFO~1\\Plugins\\ZELVAN~1.VCM";
const char kShortOtherCodec[] = "C:\\HOSTFO~1\\Plugins\\ZELVAN~2.VCM";
const char kCodecValue[] = "C:\\HOSTFO~1\\Plugins\\zelvanoor.vcm";
const char kOtherCodecValue[] = "C:\\HOSTFO~1\\Plugins\\zelvanoor64.vcm";

// Set per case and read by the serving callback, which waits for a box only when one is expected.
bool expectBox;

// Serving: until the client is through and, where one is expected, the box
// has been seen (bounded at 400 turns), then stop.
int32_t ServeUntilClientAndAnyBox(const TestHostLog &log, bool serving) {
  if (!serving) return 0;
  if ((!clientSeen.done || (expectBox && !NoticeShown())) && log.abortCallsWhileServing < 400)
    return 2;
  return 1;
}

struct SpacedCase {
  const char *name;
  bool shortNames;        // the volume makes short names
  FakeEntry own, other;   // the 32-bit and the 64-bit view before the run
  std::string installed;  // what ICInstall is given; empty: not called
  std::string written;    // what the other view's entry is set to; empty: not set
  bool box;               // the run says that applications cannot find the codec
};

}  // namespace spaced

TEST_F(RunRegistration, FolderWithASpaceIsNamedShortOrTheRunSaysSo) {
  using namespace spaced;
  const spaced::SpacedCase cases[] = {
      {"short names: both entries in the short form", true, FakeEntry(), FakeEntry(), kCodecValue,
       kOtherCodecValue, false},
      {"short names, our leftovers named that way: replaced", true, PathEntry(kCodecValue),
       PathEntry(kOtherCodecValue), kCodecValue, kOtherCodecValue, false},
      {"no short names: no entry cut at the space, one box", false, FakeEntry(), FakeEntry(), "",
       "", true},
      {"no short names, a leftover naming the long path: not taken for installed", false,
       PathEntry(spaced::kCodec), FakeEntry(), "", "", true},
      {"no short names, both installed: nothing to say", false, PathEntry(kInstalled32),
       PathEntry(kInstalled64), "", "", false},
      {"no short names, only the own installed: the other bitness's programs miss it", false,
       PathEntry(kInstalled32), FakeEntry(), "", "", true},
  };
  // Every case below reads these buffers, so they hold the spaced paths for the whole test.
  lstrcpyA(codecPath, kCodec);
  lstrcpyA(otherCodecPath, spaced::kOtherCodec);
  for (const spaced::SpacedCase &c : cases) {
    SCOPED_TRACE(c.name);
    FakeRegistry cased;
    cased.processBits = 32;
    cased.view32.entry = c.own;
    cased.view64.entry = c.other;
    // With short names, the fake maps both long paths to their short forms; without them, each
    // path is its own short form, and the space stays.
    if (c.shortNames)
      cased.shortPaths = {{kCodec, kShortCodec}, {spaced::kOtherCodec, kShortOtherCodec}};
    OutputRun fresh;
    fresh.codecs.calls = cased.calls();
    fresh.codecs.pluginBits = 32;
    clientSeen.exact.clear();
    clientSeen.done = 0;
    expectBox = c.box;

    TempFolder folder;
    BoxWatcher boxes;
    refusedBoxes = &boxes;
    OutputInfo info = TestHostInfo(kWidth, kHeight, kFrames, kOutputHasVideo | kOutputHasAudio,
                                   folder.file("out.avi"), &ServeUntilClientAndAnyBox);
    HANDLE client = CreateThread(nullptr, 0, &FetchFramesWhenServing, nullptr, 0, nullptr);
    EXPECT_EQ(RunOutputIn(&fresh, &info), 1);
    EXPECT_EQ(WaitForSingleObject(client, 30000), DWORD(WAIT_OBJECT_0));
    CloseHandle(client);
    const std::vector<BoxSeen> seen = boxes.finish();
    refusedBoxes = nullptr;
    // Adds every logged call to the failure output of this case.
    SCOPED_TRACE("calls:\n" + [&] {
      std::string all;
      for (const std::string &line : cased.log) all += line + "\n";
      return all;
    }());

    EXPECT_EQ(clientSeen.exact, (std::vector<bool>{true, true, true})) << "the run serves";
    const std::vector<std::string> installs = cased.Logged("install");
    EXPECT_EQ(installs, c.installed.empty()
                            ? std::vector<std::string>()
                            : std::vector<std::string>{"install 32 " + c.installed});
    const std::vector<std::string> sets = cased.Logged("set");
    EXPECT_EQ(sets, c.written.empty() ? std::vector<std::string>()
                                      : std::vector<std::string>{"set 64 " + c.written});
    // "install 32 " is 11 characters long, so searching from index 11 checks that the installed
    // path itself contains no space.
    for (const std::string &line : installs) EXPECT_EQ(line.find(' ', 11), std::string::npos);
    if (c.box) {
      ASSERT_EQ(seen.size(), 1u);
      const std::wstring expected =
          L"Applications cannot find the codec in this folder:\nC:\\Host Folder\\Plugins\n\n";
      EXPECT_EQ(seen[0].wideText.substr(0, expected.size()), expected) << seen[0].text;
      EXPECT_TRUE(seen[0].finishEventOpenable) << "the box shows while the run serves";
    } else {
      EXPECT_TRUE(seen.empty());
    }
    // What was there before the run is there after it, save our own leftovers.
    EXPECT_TRUE(SameEntry(cased.view32.entry, c.installed.empty() ? c.own : FakeEntry()));
    EXPECT_TRUE(SameEntry(cased.view64.entry, c.written.empty() ? c.other : FakeEntry()));
  }
}

}  // namespace
