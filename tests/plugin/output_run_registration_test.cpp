// The output run's registrations together: the other bitness's entry is made
// once the own codec is registered and removed after it, while the run still
// holds off any other run; a refused entry leaves the run serving without a
// box; a run that fails after registering leaves no entry behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_watcher.h"
#include "codec_path.h"
#include "exchange_objects.h"
#include "fake_registry.h"
#include "messages.h"
#include "output_run.h"
#include "test_support.h"

namespace {

const char kOtherCodec[] = "C:\\Host\\Plugins\\zelvanoor64.vcm";

struct WriteSeen {
  std::string what;
  bool ownCodecRegistered;
  bool anotherRunCouldStart;
};
std::vector<WriteSeen> writes;

DWORD WINAPI TryToClaim(LPVOID result) {
  // The claim is a mutex owned by the thread that serves: asked from another.
  HANDLE claim = ClaimServingRun();
  *static_cast<bool *>(result) = claim != nullptr;
  if (claim) ReleaseServingRun(claim);
  return 0;
}

bool AnotherRunCouldStart() {
  bool claimed = false;
  HANDLE thread = CreateThread(nullptr, 0, TryToClaim, &claimed, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return claimed;
}

void NoteWrite(const std::string &what) {
  writes.push_back({what, CodecRegistered(), AnotherRunCouldStart()});
}

class RunRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveStaleCodecRegistration();
    writes.clear();
    lstrcpyA(codecPath, (ProgramFolder() + "\\Zelvanoor.vcm").c_str());
    lstrcpyA(otherCodecPath, kOtherCodec);
    registry.onWrite = NoteWrite;
    run.shape.width = 64;
    run.shape.height = 48;
    run.shape.frameCount = 10;
    run.shape.rate = 25;
    run.shape.scale = 1;
    // A 32-bit plug-in on 64-bit Windows, with the 64-bit codec beside it.
    run.codecs.other.calls = registry.calls();
    run.codecs.other.pluginBits = 32;
  }

  FakeRegistry registry;
  OutputRun run;
};

TEST_F(RunRegistration, BothEntriesLastFromTheOwnRegistrationToItsRemoval) {
  BoxWatcher boxes;
  ASSERT_EQ(OpenExchange(&run), 1);
  EXPECT_TRUE(CodecRegistered());
  EXPECT_EQ(registry.view64.entry.data, kOtherCodec);
  CloseExchange(&run);
  EXPECT_TRUE(boxes.finish().empty());

  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].what, std::string("set 64 ") + kOtherCodec);
  EXPECT_TRUE(writes[0].ownCodecRegistered) << "the own codec comes first";
  EXPECT_EQ(writes[1].what, "delete 64");
  EXPECT_FALSE(writes[1].ownCodecRegistered) << "removed after the own codec, as before";
  EXPECT_FALSE(writes[1].anotherRunCouldStart) << "removed before another run may start";
  EXPECT_FALSE(registry.view64.entry.present);
  EXPECT_FALSE(CodecRegistered());
  EXPECT_TRUE(AnotherRunCouldStart());
}

TEST_F(RunRegistration, RefusedEntryLeavesTheRunServingWithoutABox) {
  registry.setStatus = ERROR_ACCESS_DENIED;
  BoxWatcher boxes;
  ASSERT_EQ(OpenExchange(&run), 1);
  EXPECT_TRUE(CodecRegistered());
  ExchangeClient client = OpenExchangeObjects();
  EXPECT_TRUE(client.complete()) << "a client of the run's own bitness still finds it";
  CloseExchangeObjects(&client);
  CloseExchange(&run);
  EXPECT_TRUE(boxes.finish().empty());
  EXPECT_FALSE(registry.view64.entry.present);
  EXPECT_TRUE(registry.Logged("delete").empty());
  EXPECT_FALSE(CodecRegistered());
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
  EXPECT_EQ(seen[0].text, kMessageMappingFailed);
  EXPECT_EQ(registry.Logged("set").size(), 1u);
  EXPECT_EQ(registry.Logged("delete"), std::vector<std::string>{"delete 64"});
  EXPECT_FALSE(registry.view64.entry.present);
  EXPECT_FALSE(CodecRegistered());
}

}  // namespace
