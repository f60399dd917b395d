// Frames rendered ahead into the spare slot for readers that go in order,
// between a serving process and client processes: no reader gets a frame it
// did not ask for, whatever its order, its timing or the other readers. The
// server's log of what it rendered shows that the slot was used where it
// should be, and not where it should not.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "time_scale.h"

namespace {

constexpr int32_t kWidth = 40, kHeight = 24, kFrames = 200;

// exchange_peer as a guarded server that takes renderMs for every frame and
// logs each one it renders.
class RenderingServer {
 public:
  explicit RenderingServer(DWORD renderMs)
      : ready_(UniqueObjectName("zvready")),
        stop_(UniqueObjectName("zvstop")),
        readyEvent_(CreateEventA(nullptr, TRUE, FALSE, ready_.c_str())),
        stopEvent_(CreateEventA(nullptr, TRUE, FALSE, stop_.c_str())),
        process_(ProgramCommand("exchange_peer.exe") + " guarded-server " + std::to_string(kWidth) +
                     " " + std::to_string(kHeight) + " " + std::to_string(kFrames) + " " +
                     std::to_string(renderMs) + " " + ready_ + " " + stop_,
                 true) {}
  ~RenderingServer() {
    stop();
    CloseHandle(readyEvent_);
    CloseHandle(stopEvent_);
  }
  bool waitReady() {
    HANDLE either[] = {readyEvent_, process_.handle()};
    return WaitForMultipleObjects(2, either, FALSE, ScaledWait(30000)) == WAIT_OBJECT_0;
  }
  bool stop() {
    SetEvent(stopEvent_);
    return process_.wait(ScaledWait(30000)) && process_.exitCode() == 0;
  }
  // The frames rendered so far, in order.
  std::vector<int32_t> rendered() {
    std::vector<int32_t> frames;
    std::istringstream lines(process_.output());
    std::string line;
    int frame;
    while (std::getline(lines, line))
      if (std::sscanf(line.c_str(), "fetched %d", &frame) == 1) frames.push_back(frame);
    return frames;
  }

 private:
  std::string ready_, stop_;
  HANDLE readyEvent_, stopEvent_;
  ChildProcess process_;
};

std::vector<int32_t> Numbers(const char *list) {
  std::vector<int32_t> numbers;
  std::istringstream items(list);
  std::string item;
  while (std::getline(items, item, ',')) numbers.push_back(std::stoi(item));
  return numbers;
}

bool ContainsRun(const std::vector<int32_t> &all, const std::vector<int32_t> &run) {
  return std::search(all.begin(), all.end(), run.begin(), run.end()) != all.end();
}

std::string Listed(const std::vector<int32_t> &frames) {
  std::string text;
  for (int32_t f : frames) text += std::to_string(f) + " ";
  return text;
}

struct SpareCase {
  const char *name;
  DWORD renderMs;
  std::vector<std::string> clients;  // exchange_peer client arguments: frames [rounds [pause]]
  const char *renderedRun;           // must appear in the server's log in this order; "": none
  bool onlyAskedRendered;            // nothing was rendered ahead
};

TEST(SpareSlot, ReadersGetExactlyTheFramesTheyAskFor) {
  const SpareCase cases[] = {
      // The reader works longer than the host renders: it takes frames that
      // wait in the slot, and the frame after its last is rendered for nothing.
      {"in order, the reader slower than the host", 10, {"0-29 1 30"}, "28,29,30", false},
      // The reader asks before the frame is ready: the reply names the slot.
      {"in order, the reader faster than the host", 40, {"0-9 1 5"}, "8,9,10", false},
      {"backwards", 10, {"29-0 1 10"}, "", true},
      // Frame 3 is being rendered ahead when 40 is asked for: 40 waits for
      // that render, then gets its own frame; 3 comes again later.
      {"a seek in the middle of a render ahead", 300, {"0,1,2,40,41,42,3 1 50"}, "2,3,40", false},
      {"two readers in one process, alternating", 10, {"0,100,1,101,2,102,3,103"}, "", true},
      {"two reader processes at once", 5, {"0-39 1 3", "100-139 1 3"}, "", false},
  };
  for (const SpareCase &c : cases) {
    SCOPED_TRACE(c.name);
    RenderingServer server(c.renderMs);
    ASSERT_TRUE(server.waitReady());
    std::vector<std::unique_ptr<ChildProcess>> clients;
    std::vector<int32_t> asked;
    for (const std::string &arguments : c.clients) {
      clients.push_back(std::make_unique<ChildProcess>(
          ProgramCommand("exchange_peer.exe") + " client " + std::to_string(kWidth) + " " +
              std::to_string(kHeight) + " " + arguments,
          true));
    }
    for (auto &client : clients) {
      ASSERT_TRUE(client->wait(ScaledWait(60000))) << client->output();
      EXPECT_EQ(client->exitCode(), 0u) << client->output();
      std::istringstream lines(client->output());
      std::string line;
      int frame;
      char content[32];
      while (std::getline(lines, line)) {
        if (std::sscanf(line.c_str(), "frame %d: %31s", &frame, content) != 2) continue;
        asked.push_back(frame);
        EXPECT_STREQ(content, "exact") << line;
      }
    }
    const size_t askedCount = asked.size();
    ASSERT_TRUE(server.stop());
    const std::vector<int32_t> rendered = server.rendered();
    if (*c.renderedRun)
      EXPECT_TRUE(ContainsRun(rendered, Numbers(c.renderedRun)))
          << "rendered: " << Listed(rendered);
    std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    if (c.onlyAskedRendered) {
      for (int32_t frame : rendered)
        EXPECT_TRUE(std::binary_search(asked.begin(), asked.end(), frame))
            << "rendered " << frame << " though nobody asked: " << Listed(rendered);
    }
    size_t expectedAnswers = 0;
    for (const std::string &arguments : c.clients) {
      int first, last;
      const std::string frames = arguments.substr(0, arguments.find(' '));
      if (std::sscanf(frames.c_str(), "%d-%d", &first, &last) == 2)
        expectedAnswers += size_t(std::abs(last - first) + 1);
      else
        expectedAnswers += Numbers(frames.c_str()).size();
    }
    EXPECT_EQ(askedCount, expectedAnswers) << "a request got no line";
  }
}

}  // namespace
