#include "stage.h"

#include <cstring>

#include "exchange_region.h"
#include "exchange_timing.h"
#include "frame_image.h"
#include "shared_word_access.h"
#include "spare_slot.h"
#include "test_project_shape.h"

namespace model {

namespace {

// The judge and the set-up look at the guard from outside the tasks: not a
// step of any of them.
int32_t Peek(const SharedWord &word) {
  return *SharedWordAccess::Of(&word);
}

void Poke(SharedWord *word, int32_t value) {
  *SharedWordAccess::Of(word) = value;
}

// What one client's request has seen while it was in flight: the judge's
// grounds for accepting a failure.
struct InFlight {
  bool active = false;
  int32_t frame = 0;
  uint64_t start = 0;
  bool sawNoRun = false;         // no run served at some point
  bool sawOtherProject = false;  // a run of another project served
  bool sawHostDeath = false;     // a host had died
  bool sawClientDeath = false;   // another client had died, maybe holding the mutex
};

struct Stage {
  const Scenario &scenario;
  World world;
  std::vector<int32_t> regionWords;  // int32_t for the alignment of the request word
  uint8_t *region = nullptr;
  uint64_t regionBytes = 0;
  ExchangeGuard guard{};
  Object *command = nullptr;
  Object *finish = nullptr;
  Object *reply = nullptr;
  Object *request = nullptr;
  Object *mutex = nullptr;
  std::vector<int> hostTasks;
  std::vector<int> clientTasks;
  std::vector<InFlight> inFlight;
  // The project of the run that a host starts, serves or ends: from before
  // its start until the next one begins.
  const TestProject *project = nullptr;
  bool live = false;  // a run has started and not begun to end
  int deliveries = 0;
  int clientsDone = 0;
  bool stalls = false;      // a host takes longer than the clients' cap
  bool plainWaits = false;  // a host takes longer than the plain time-out
  // Every host of this build renders at once and nobody dies: no request
  // waits for the clock, and a wait that times out means a lost signal.
  bool prompt = false;

  explicit Stage(const Scenario &s) : scenario(s) {}

  bool ClientsDone() const {
    int gone = clientsDone;
    for (int task : clientTasks)
      if (world.taskDied(task)) ++gone;
    return gone == int(clientTasks.size());
  }

  bool AnyClientDied() const {
    for (int task : clientTasks)
      if (world.taskDied(task)) return true;
    return false;
  }

  bool AnyHostDied() const {
    for (int task : hostTasks)
      if (world.taskDied(task)) return true;
    return false;
  }
};

struct HostContext {
  Stage *stage = nullptr;
  const HostPlan *plan = nullptr;
  const TestProject *project = nullptr;
  std::vector<uint8_t> image;
};

// The hosts of the run in progress, by task: the host's callback has no
// argument to carry its own.
thread_local std::vector<HostContext *> hostsByTask;

void *ZV_CDECL FetchForHost(int32_t frame) {
  HostContext &host = *hostsByTask[size_t(World::Current()->currentTask())];
  if (host.plan->renderMs) host.stage->world.Sleep(host.plan->renderMs);
  if (frame < 0 || frame >= host.project->frameCount) return nullptr;
  host.stage->world.Note("host renders frame " + std::to_string(frame) + " of project " +
                         std::to_string(host.project->id));
  RenderTestFrame(*host.project, frame, host.image.data());
  return host.image.data();
}

// Once every client is through, a spare slot that the server still counts as
// a reader's, with no release to come, is lost to rendering ahead for the
// rest of the run: only a reader that died may keep it.
std::string SpareHeldForNobody(const Stage &stage, const SpareSlot &spare) {
  if (spare.use != SpareSlot::kTaken || stage.AnyClientDied()) return "";
  if (Peek(stage.guard.spareReleases) != spare.releasesSeen) return "";
  return "the spare slot of frame " + std::to_string(spare.frame) +
         " is held for no reader: the run renders ahead no more";
}

void ServeRuns(Stage &stage, int index) {
  const HostPlan &plan = stage.scenario.hosts[size_t(index)];
  HostContext context;
  context.stage = &stage;
  context.plan = &plan;
  hostsByTask[size_t(stage.world.currentTask())] = &context;
  if (plan.after >= 0)
    kernel::Wait(stage.world.ProcessOf(stage.hostTasks[size_t(plan.after)]), kWaitForever);
  for (size_t run = 0; run < plan.runs.size() && !stage.ClientsDone(); ++run) {
    const TestProject &project = plan.runs[run];
    context.project = &project;
    context.image.assign(size_t(TestFrameBytes(project)), 0);
    ExchangeServer server;
    server.view = stage.region;
    server.viewBytes = stage.regionBytes;
    server.commandEvent = stage.command;
    server.finishEvent = stage.finish;
    server.replyEvent = plan.guarded ? stage.reply : nullptr;
    server.requestEvent = plan.guarded ? stage.request : nullptr;
    server.guard = plan.guarded ? &stage.guard : nullptr;
    server.shape = ShapeOf(project);
    server.frameBytes = FrameImageSize(project.width, project.height);
    const int32_t spareOffset = plan.guarded ? SpareSlotOffset(server.frameBytes) : 0;
    if (uint64_t(RegionBytes(server.frameBytes, spareOffset)) <= stage.regionBytes)
      server.spare.offset = spareOffset;
    stage.project = &project;
    StartServing(server, kernel::CurrentProcess());
    stage.live = true;
    stage.world.Note("run of project " + std::to_string(project.id) + " serves");
    const int startDeliveries = stage.deliveries;
    const bool last = run + 1 == plan.runs.size() && !plan.staysAfterLastRun;
    while (!stage.ClientsDone()) {
      if (!last && stage.deliveries - startDeliveries >= plan.deliveriesPerRun) break;
      ServeFrameRequest(server, &FetchForHost);
    }
    stage.live = false;
    if (stage.ClientsDone()) {
      const std::string held = SpareHeldForNobody(stage, server.spare);
      if (!held.empty()) stage.world.Fail(held);
    }
    stage.world.Note("run of project " + std::to_string(project.id) + " ends");
    StopServing(server);
  }
  if (plan.staysAfterLastRun)
    while (!stage.ClientsDone()) stage.world.Sleep(kServerPollMs);
}

std::string ReplyName(FrameReply reply) {
  switch (reply) {
    case kFrameDelivered:
      return "delivered";
    case kFrameRefused:
      return "refused";
    case kFrameUnanswered:
      return "unanswered";
    case kFrameRunEnded:
      return "run ended";
    case kFrameHostGone:
      return "host gone";
    case kFrameCapReached:
      return "cap reached";
  }
  return "?";
}

// What a wrong image is: another frame of a project the scenario serves, or
// something else.
std::string NameImage(const Stage &stage, const ClientPlan &client, const uint8_t *image) {
  for (const HostPlan &host : stage.scenario.hosts)
    for (const TestProject &project : host.runs) {
      if (TestFrameBytes(project) != TestFrameBytes(client.stream)) continue;
      for (int32_t frame = 0; frame < project.frameCount; ++frame)
        if (IsTestFrame(project, frame, image))
          return "frame " + std::to_string(frame) + " of project " + std::to_string(project.id);
    }
  return "an image of no frame";
}

// Whether the answer is one the client may give; "" when it is.
std::string Judge(const Stage &stage, const ClientPlan &client, const InFlight &request,
                  FrameReply reply, const std::vector<uint8_t> &buffer) {
  const std::string who = client.name + ", frame " + std::to_string(request.frame) + ": ";
  if (reply == kFrameDelivered) {
    if (IsTestFrame(client.stream, request.frame, buffer.data())) return "";
    return who + "delivered " + NameImage(stage, client, buffer.data());
  }
  for (uint8_t byte : buffer)
    if (byte != 0xEE) return who + ReplyName(reply) + ", but the buffer was written";
  const bool plain = client.plain || !stage.scenario.hosts[0].guarded;
  bool allowed = false;
  switch (reply) {
    case kFrameDelivered:
      break;
    case kFrameRefused:
      allowed =
          request.frame < 0 || request.frame >= client.stream.frameCount || request.sawOtherProject;
      break;
    case kFrameRunEnded:
      allowed = request.sawNoRun;
      break;
    case kFrameHostGone:
      allowed = request.sawHostDeath;
      break;
    case kFrameCapReached:
      allowed = stage.stalls;
      break;
    case kFrameUnanswered:
      // A client of the plain handshake makes no request on a mutex that a
      // dead client abandoned: a plain server may still answer that one's.
      allowed = plain && (request.sawNoRun || request.sawHostDeath || request.sawClientDeath ||
                          stage.plainWaits);
      break;
  }
  return allowed ? "" : who + ReplyName(reply) + " although the frame could be had";
}

// A sink that takes its time over the image, as an application that converts
// it while other processes run.
struct SlowCopy {
  World *world;
  uint32_t ms;
  uint8_t *buffer;
};

FrameReply AskFrame(Stage &stage, const ClientPlan &plan, const ExchangeClient &client,
                    const FrameRequest &asked, uint8_t *buffer) {
  if (!plan.readMs) return RequestFrameCopy(client, asked, buffer);
  SlowCopy copy{&stage.world, plan.readMs, buffer};
  FrameSink sink;
  sink.take = [](void *context, const uint8_t *image, int32_t bytes) {
    const SlowCopy &slow = *static_cast<SlowCopy *>(context);
    slow.world->Sleep(slow.ms);
    std::memcpy(slow.buffer, image, size_t(bytes));
  };
  sink.context = &copy;
  return RequestFrame(client, asked, sink);
}

void AskFrames(Stage &stage, int index) {
  const ClientPlan &plan = stage.scenario.clients[size_t(index)];
  ExchangeClient client;
  client.view = stage.region;
  client.viewBytes = stage.regionBytes;
  client.commandEvent = stage.command;
  client.finishEvent = stage.finish;
  client.replyEvent = plan.ownEvents ? stage.reply : nullptr;
  client.requestEvent = plan.ownEvents ? stage.request : nullptr;
  client.mutex = stage.mutex;
  client.guardView = plan.plain ? nullptr : &stage.guard;
  client.hostWaitCapMs = stage.scenario.capMs;
  if (!plan.statesProject) BindToServingRun(client);
  std::vector<uint8_t> buffer(size_t(TestFrameBytes(plan.stream)));
  for (int32_t frame : plan.frames) {
    InFlight &request = stage.inFlight[size_t(index)];
    request = InFlight();
    request.active = true;
    request.frame = frame;
    request.start = stage.world.now();
    std::memset(buffer.data(), 0xEE, buffer.size());
    FrameRequest asked;
    asked.frame = frame;
    asked.stream = ShapeOf(plan.stream);
    if (!plan.statesProject) asked.stream.frameCount = asked.stream.rate = asked.stream.scale = 0;
    const FrameReply reply = AskFrame(stage, plan, client, asked, buffer.data());
    stage.world.Note(plan.name + " got " + ReplyName(reply) + " for frame " +
                     std::to_string(frame));
    request.active = false;
    const std::string wrong = Judge(stage, plan, request, reply, buffer);
    if (!wrong.empty()) {
      stage.world.Fail(wrong);
      return;
    }
    if (reply == kFrameDelivered) ++stage.deliveries;
  }
  ++stage.clientsDone;
}

// Checked after every step: what each request in flight has seen, and how
// long it has waited.
std::string Watch(Stage &stage) {
  for (size_t i = 0; i < stage.inFlight.size(); ++i) {
    InFlight &request = stage.inFlight[i];
    if (!request.active || stage.world.taskDied(stage.clientTasks[i])) continue;
    const ClientPlan &client = stage.scenario.clients[i];
    const bool guarded = stage.scenario.hosts[0].guarded;
    if (guarded ? Peek(stage.guard.serving) == kNotServing : !stage.live) request.sawNoRun = true;
    if (stage.project && stage.project->id != client.stream.id) request.sawOtherProject = true;
    if (stage.AnyHostDied()) request.sawHostDeath = true;
    if (stage.AnyClientDied()) request.sawClientDeath = true;
    const uint64_t waited = stage.world.now() - request.start;
    if (stage.prompt && waited > 0)
      return client.name + ", frame " + std::to_string(request.frame) + ": waited " +
             std::to_string(waited) + " ms for a host that answers at once";
    if (!stage.stalls && waited > stage.scenario.requestBoundMs)
      return client.name + ", frame " + std::to_string(request.frame) + ": still waiting after " +
             std::to_string(waited) + " ms";
  }
  return "";
}

std::string NameWord(const Stage &stage, const volatile void *address) {
  static const struct {
    size_t offset;
    const char *name;
  } fields[] = {
      {offsetof(ExchangeGuard, serving), "serving"},
      {offsetof(ExchangeGuard, requestSerial), "requestSerial"},
      {offsetof(ExchangeGuard, requestToken), "requestToken"},
      {offsetof(ExchangeGuard, replySerial), "replySerial"},
      {offsetof(ExchangeGuard, replyStatus), "replyStatus"},
      {offsetof(ExchangeGuard, servingProcessId), "servingProcessId"},
      {offsetof(ExchangeGuard, runCount), "runCount"},
      {offsetof(ExchangeGuard, stalledStamp), "stalledStamp"},
      {offsetof(ExchangeGuard, clientSerial), "clientSerial"},
      {offsetof(ExchangeGuard, replySlot), "replySlot"},
      {offsetof(ExchangeGuard, spareOffset), "spareOffset"},
      {offsetof(ExchangeGuard, spareFrame), "spareFrame"},
      {offsetof(ExchangeGuard, spareReleases), "spareReleases"},
      {offsetof(ExchangeGuard, shapeStamp), "shapeStamp"},
      {offsetof(ExchangeGuard, replyEventSerial), "replyEventSerial"},
      {offsetof(ExchangeGuard, magic), "magic"},
      {offsetof(ExchangeGuard, frameImageSize), "frameImageSize"},
      {offsetof(ExchangeGuard, frameCount), "frameCount"},
      {offsetof(ExchangeGuard, width), "width"},
      {offsetof(ExchangeGuard, height), "height"},
      {offsetof(ExchangeGuard, bitCount), "bitCount"},
      {offsetof(ExchangeGuard, rate), "rate"},
      {offsetof(ExchangeGuard, scale), "scale"},
      {offsetof(ExchangeGuard, servingStartLow), "servingStartLow"},
      {offsetof(ExchangeGuard, servingStartHigh), "servingStartHigh"},
      {offsetof(ExchangeGuard, identityStamp), "identityStamp"},
      {offsetof(ExchangeGuard, identity[0]), "identity[0]"},
      {offsetof(ExchangeGuard, identity[1]), "identity[1]"},
      {offsetof(ExchangeGuard, identity[2]), "identity[2]"},
      {offsetof(ExchangeGuard, identity[3]), "identity[3]"},
  };
  const auto *byte = static_cast<const volatile uint8_t *>(address);
  const auto *guard = reinterpret_cast<const volatile uint8_t *>(&stage.guard);
  for (const auto &field : fields)
    if (byte == guard + field.offset) return field.name;
  if (byte == stage.region) return "the request word";
  return "a word";
}

}  // namespace

std::string RunScenario(const Scenario &scenario, Chooser &chooser, std::vector<TraceStep> *trace,
                        std::vector<std::string> *taskNames) {
  Stage stage(scenario);
  int64_t largest = 0;
  for (const HostPlan &host : scenario.hosts) {
    for (const TestProject &project : host.runs) {
      const int32_t bytes = FrameImageSize(project.width, project.height);
      largest = std::max(largest, RegionBytes(bytes, SpareSlotOffset(bytes)));
    }
    if (host.renderMs >= scenario.capMs) stage.stalls = true;
    if (host.renderMs >= kClientReplyTimeoutMs) stage.plainWaits = true;
  }
  stage.prompt = scenario.kills == 0;
  for (const HostPlan &host : scenario.hosts)
    if (host.renderMs || !host.guarded) stage.prompt = false;
  for (const ClientPlan &client : scenario.clients)
    if (client.plain || client.readMs) stage.prompt = false;
  stage.regionWords.assign(size_t(largest + 3) / 4, 0);
  stage.region = reinterpret_cast<uint8_t *>(stage.regionWords.data());
  stage.regionBytes = uint64_t(largest);
  Poke(&stage.guard.requestSerial, scenario.firstSerial);
  Poke(&stage.guard.replySerial, scenario.firstSerial);
  // As a run of this build leaves it before it serves: marked, serving none.
  if (scenario.hosts[0].guarded) Poke(&stage.guard.magic, int32_t(kExchangeGuardMagic));
  stage.command = stage.world.NewEvent("command", false);
  stage.finish = stage.world.NewEvent("finish", true);
  stage.reply = stage.world.NewEvent("reply", false);
  stage.request = stage.world.NewEvent("request", false);
  stage.mutex = stage.world.NewMutex("mutex");
  stage.inFlight.resize(scenario.clients.size());
  for (size_t i = 0; i < scenario.hosts.size(); ++i) {
    const HostPlan &host = scenario.hosts[i];
    const int task = stage.world.AddTask(
        host.name, [&stage, i] { ServeRuns(stage, int(i)); }, host.killable);
    if (host.idReusedAfterDeath) stage.world.ReuseIdAfterDeath(task);
    stage.hostTasks.push_back(task);
  }
  for (size_t i = 0; i < scenario.clients.size(); ++i)
    stage.clientTasks.push_back(stage.world.AddTask(
        scenario.clients[i].name, [&stage, i] { AskFrames(stage, int(i)); },
        scenario.clients[i].killable));
  hostsByTask.assign(scenario.hosts.size() + scenario.clients.size(), nullptr);
  stage.world.SetKillBudget(scenario.kills);
  stage.world.SetTracing(trace != nullptr);
  stage.world.SetInvariant([&stage] { return Watch(stage); });
  stage.world.SetWordNamer([&stage](const volatile void *word) { return NameWord(stage, word); });
  const std::string violation = stage.world.Run(chooser);
  if (trace) *trace = stage.world.trace();
  if (taskNames) {
    taskNames->clear();
    for (const HostPlan &host : scenario.hosts) taskNames->push_back(host.name);
    for (const ClientPlan &client : scenario.clients) taskNames->push_back(client.name);
  }
  return violation;
}

}  // namespace model
