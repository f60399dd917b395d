#include "stage.h"

#include <cstring>

#include "exchange_region.h"
#include "exchange_timing.h"
#include "frame_image.h"
#include "plain_timeout.h"
#include "releases/releases.h"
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
  uint64_t jumpedAtStart = 0;  // the clock's jumps before it began
  long startTurn = 0;
  bool sawNoRun = false;         // no host was alive in the serving loop of a run at some point
  bool sawOtherProject = false;  // a live host served a run of another project or shape
  bool sawHostDeath = false;     // a host had died
  bool sawClientDeath = false;   // another client had died, maybe holding the mutex
};

bool HasGuard(Build build) {
  return build != Build::kPlain;
}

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
  int projectHost = -1;  // the task of the host that serves it
  bool live = false;     // a run has started and not begun to end
  int deliveries = 0;
  int clientsDone = 0;
  long turns = 0;  // turns of serving loops begun
  // Per client: the turn in which its last request gave up on a stuck host
  // (-1: none); until the loop turns again it may fail at once.
  std::vector<long> capTurn;
  // The frame of a plain request that timed out and whose late reply has not
  // been seen yet (-1: none).
  int32_t latePlainFrame = -1;
  bool stalls = false;  // a host or a reader takes longer than some client's cap
  // Every host of this build renders at once, nobody dies, no reader
  // lingers and the clock never jumps: no request of this build's clients
  // waits for the clock, and a wait that times out means a lost signal.
  // Clients of 1.0 and 1.1 beside them do not change that.
  bool prompt = false;

  explicit Stage(const Scenario &s) : scenario(s) {}

  uint32_t CapOf(const ClientPlan &client) const {
    return client.capMs ? client.capMs : scenario.capMs;
  }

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

// Takes note of a run that a host begins to start: from here its project is
// the one served, but no run serves until it has started (the host before
// may have died serving, without ending its run).
void RunStarts(Stage &stage, const TestProject &project) {
  stage.project = &project;
  stage.projectHost = stage.world.currentTask();
  stage.live = false;
}

// Takes note of a run that begins to serve, for the judge.
void RunBegins(Stage &stage, const TestProject &project) {
  RunStarts(stage, project);
  stage.live = true;
  stage.world.Note("run of project " + std::to_string(project.id) + " serves");
}

bool RunGoesOn(Stage &stage, bool last, int startDeliveries, const HostPlan &plan) {
  if (stage.ClientsDone()) return false;
  if (!last && stage.deliveries - startDeliveries >= plan.deliveriesPerRun) return false;
  ++stage.turns;
  return true;
}

void RunEnds(Stage &stage, const TestProject &project) {
  stage.live = false;
  stage.world.Note("run of project " + std::to_string(project.id) + " ends");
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

void ServeRunsOfThisBuild(Stage &stage, const HostPlan &plan, HostContext &context) {
  for (size_t run = 0; run < plan.runs.size() && !stage.ClientsDone(); ++run) {
    const TestProject &project = plan.runs[run];
    context.project = &project;
    context.image.assign(size_t(TestFrameBytes(project)), 0);
    const bool guarded = plan.build == Build::kThisBuild;
    ExchangeServer server;
    server.view = stage.region;
    server.viewBytes = stage.regionBytes;
    server.commandEvent = stage.command;
    server.finishEvent = stage.finish;
    server.replyEvent = guarded ? stage.reply : nullptr;
    server.requestEvent = guarded ? stage.request : nullptr;
    server.guard = guarded ? &stage.guard : nullptr;
    server.shape = ShapeOf(project);
    server.frameBytes = FrameImageSize(project.width, project.height);
    const int32_t spareOffset = guarded ? SpareSlotOffset(server.frameBytes) : 0;
    if (uint64_t(RegionBytes(server.frameBytes, spareOffset)) <= stage.regionBytes)
      server.spare.offset = spareOffset;
    RunStarts(stage, project);
    StartServing(server, kernel::CurrentProcess());
    RunBegins(stage, project);
    const int startDeliveries = stage.deliveries;
    const bool last = run + 1 == plan.runs.size() && !plan.staysAfterLastRun;
    while (RunGoesOn(stage, last, startDeliveries, plan)) ServeFrameRequest(server, &FetchForHost);
    RunEnds(stage, project);
    if (stage.ClientsDone()) {
      const std::string held = SpareHeldForNobody(stage, server.spare);
      if (!held.empty()) stage.world.Fail(held);
    }
    StopServing(server);
  }
}

releases::Objects ObjectsOfRelease(Stage &stage, uint32_t capMs) {
  releases::Objects objects;
  objects.view = stage.region;
  objects.viewBytes = stage.regionBytes;
  objects.commandEvent = stage.command;
  objects.finishEvent = stage.finish;
  objects.mutex = stage.mutex;
  objects.guard = &stage.guard;
  objects.hostWaitCapMs = capMs;
  return objects;
}

void ServeRunsOfRelease(Stage &stage, const HostPlan &plan, HostContext &context) {
  const releases::Objects objects = ObjectsOfRelease(stage, 0);
  std::unique_ptr<releases::Host> host =
      plan.build == Build::kRelease1_0 ? releases::HostOf10(objects) : releases::HostOf11(objects);
  for (size_t run = 0; run < plan.runs.size() && !stage.ClientsDone(); ++run) {
    const TestProject &project = plan.runs[run];
    context.project = &project;
    context.image.assign(size_t(TestFrameBytes(project)), 0);
    RunStarts(stage, project);
    host->Start(project.width, project.height, project.frameCount);
    RunBegins(stage, project);
    const int startDeliveries = stage.deliveries;
    const bool last = run + 1 == plan.runs.size() && !plan.staysAfterLastRun;
    while (RunGoesOn(stage, last, startDeliveries, plan)) host->Serve(&FetchForHost);
    RunEnds(stage, project);
    host->Stop();
  }
}

void ServeRuns(Stage &stage, int index) {
  const HostPlan &plan = stage.scenario.hosts[size_t(index)];
  HostContext context;
  context.stage = &stage;
  context.plan = &plan;
  hostsByTask[size_t(stage.world.currentTask())] = &context;
  if (plan.after >= 0)
    kernel::Wait(stage.world.ProcessOf(stage.hostTasks[size_t(plan.after)]), kWaitForever);
  if (plan.build == Build::kRelease1_0 || plan.build == Build::kRelease1_1)
    ServeRunsOfRelease(stage, plan, context);
  else
    ServeRunsOfThisBuild(stage, plan, context);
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

// The plain handshake has no numbers: a reply that comes after its client
// gave up can be taken by the next plain request (of another client: this
// build's asks no more), if the server was between its last look at the
// request and its signal when the time-out passed (docs/exchange.md). Such
// an image is that frame, whose first bytes the next request's token may
// have replaced.
bool LateReplyOf(const ClientPlan &client, int32_t lateFrame, const std::vector<uint8_t> &buffer) {
  if (lateFrame < 0) return false;
  std::vector<uint8_t> late(buffer.size());
  RenderTestFrame(client.stream, lateFrame, late.data());
  return late.size() > 4 && std::memcmp(late.data() + 4, buffer.data() + 4, late.size() - 4) == 0;
}

// Whether the client and the host meet by the plain handshake.
bool PlainExchange(const Stage &stage, const ClientPlan &client) {
  return client.build == Build::kPlain || stage.scenario.hosts[0].build == Build::kPlain;
}

// Whether the client gives up after the plain time-out: a client of the
// plain handshake or of 1.0 always, one of 1.1 toward a host that does not
// stamp its run (the plain handshake, or 1.0). This build's clients wait for
// any host up to their cap.
bool WaitsPlainTimeOut(const Stage &stage, const ClientPlan &client) {
  if (client.build == Build::kPlain || client.build == Build::kRelease1_0) return true;
  if (client.build != Build::kRelease1_1) return false;
  for (const HostPlan &host : stage.scenario.hosts)
    if (host.build == Build::kPlain || host.build == Build::kRelease1_0) return true;
  return false;
}

// Whether the answer is one the client may give; "" when it is. Each kind of
// failure has its own ground, seen while the request was in flight: a kind
// that another ground would explain is still wrong.
std::string Judge(const Stage &stage, int index, const InFlight &request, FrameReply reply,
                  const std::vector<uint8_t> &buffer) {
  const ClientPlan &client = stage.scenario.clients[size_t(index)];
  const std::string who = client.name + ", frame " + std::to_string(request.frame) + ": ";
  if (reply == kFrameDelivered) {
    if (IsTestFrame(client.stream, request.frame, buffer.data())) return "";
    if (PlainExchange(stage, client) && LateReplyOf(client, stage.latePlainFrame, buffer))
      return "";
    return who + "delivered " + NameImage(stage, client, buffer.data());
  }
  for (uint8_t byte : buffer)
    if (byte != 0xEE) return who + ReplyName(reply) + ", but the buffer was written";
  const uint64_t waited = stage.world.now() - request.start;
  bool allowed = false;
  switch (reply) {
    case kFrameDelivered:
      break;
    case kFrameRefused:
      // The stream has no such frame, or a live host served another one.
      // A client of 1.0 looks at `serving` a second time for its answer, so
      // a run that starts just then turns its "no run" into a refusal.
      allowed = request.frame < 0 || request.frame >= client.stream.frameCount ||
                request.sawOtherProject || (client.build == Build::kRelease1_0 && request.sawNoRun);
      break;
    case kFrameRunEnded:
      allowed = request.sawNoRun;
      break;
    case kFrameHostGone:
      allowed = request.sawHostDeath;
      break;
    case kFrameCapReached: {
      // It waited its cap; or it gave up on the same stuck render before,
      // and the serving loop has not turned since.
      // Toward a host of the plain handshake, it asks no more once it gave
      // up.
      const long capTurn = stage.capTurn[size_t(index)];
      const bool plainHost = stage.scenario.hosts[0].build == Build::kPlain;
      allowed = waited >= stage.CapOf(client) ||
                (capTurn >= 0 && (plainHost || request.startTurn <= capTurn + 1));
      break;
    }
    case kFrameUnanswered:
      // The plain time-out passed; a plain client also makes no request on
      // a mutex that a dead client abandoned, and one of 1.0 none while no
      // run serves.
      allowed = WaitsPlainTimeOut(stage, client) &&
                (waited >= kClientReplyTimeoutMs ||
                 (client.build == Build::kPlain && request.sawClientDeath) ||
                 (client.build == Build::kRelease1_0 && request.sawNoRun));
      break;
  }
  return allowed ? "" : who + ReplyName(reply) + " although the frame could be had";
}

// The application's sink: it stays inside for the plan's read time, then
// copies the image.
struct SlowSink {
  Stage *stage;
  uint32_t readMs;
  uint8_t *output;
};

void TakeSlowly(void *context, const uint8_t *image, int32_t bytes) {
  auto *sink = static_cast<SlowSink *>(context);
  if (sink->readMs) sink->stage->world.Sleep(sink->readMs);
  std::memcpy(sink->output, image, size_t(bytes));
}

FrameReply AskThisBuild(Stage &stage, const ClientPlan &plan, ExchangeClient &client, int32_t frame,
                        std::vector<uint8_t> &buffer) {
  FrameRequest asked;
  asked.frame = frame;
  asked.stream = ShapeOf(plan.stream);
  if (!plan.statesProject) asked.stream.frameCount = asked.stream.rate = asked.stream.scale = 0;
  SlowSink slow{&stage, plan.readMs, buffer.data()};
  FrameSink sink;
  sink.take = &TakeSlowly;
  sink.context = &slow;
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
  client.guardView = plan.build == Build::kPlain ? nullptr : &stage.guard;
  client.hostWaitCapMs = stage.CapOf(plan);
  std::unique_ptr<releases::Client> release;
  releases::Objects objects = ObjectsOfRelease(stage, stage.CapOf(plan));
  // The plain handshake as a client that finds no guard spoke it: release
  // 1.0's, which gives up after the plain time-out.
  if (plan.build == Build::kPlain) objects.guard = nullptr;
  if (plan.build == Build::kRelease1_0 || plan.build == Build::kPlain)
    release = releases::ClientOf10(objects);
  if (plan.build == Build::kRelease1_1) release = releases::ClientOf11(objects);
  if (!release && !plan.statesProject) BindToServingRun(client);
  std::vector<uint8_t> buffer(size_t(TestFrameBytes(plan.stream)));
  for (int32_t frame : plan.frames) {
    InFlight &request = stage.inFlight[size_t(index)];
    request = InFlight();
    request.active = true;
    request.frame = frame;
    request.start = stage.world.now();
    request.jumpedAtStart = stage.world.jumped();
    request.startTurn = stage.turns;
    std::memset(buffer.data(), 0xEE, buffer.size());
    const FrameReply reply =
        release ? FrameReply(release->Request(frame, buffer.data(), int32_t(buffer.size())))
                : AskThisBuild(stage, plan, client, frame, buffer);
    stage.world.Note(plan.name + " got " + ReplyName(reply) + " for frame " +
                     std::to_string(frame));
    request.active = false;
    const std::string wrong = Judge(stage, index, request, reply, buffer);
    if (!wrong.empty()) {
      stage.world.Fail(wrong);
      return;
    }
    if (reply == kFrameCapReached) stage.capTurn[size_t(index)] = stage.turns;
    if (PlainExchange(stage, plan) && reply != kFrameRefused)
      stage.latePlainFrame = reply == kFrameUnanswered || reply == kFrameCapReached ? frame : -1;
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
    // The model's truth, not what the guard says of itself: a wrong store
    // into `serving` must not justify the failures it causes.
    if (!stage.live || stage.projectHost < 0 || stage.world.taskDied(stage.projectHost))
      request.sawNoRun = true;
    if (stage.project && stage.projectHost >= 0 && !stage.world.taskDied(stage.projectHost) &&
        (stage.project->id != client.stream.id))
      request.sawOtherProject = true;
    if (stage.AnyHostDied()) request.sawHostDeath = true;
    if (stage.AnyClientDied()) request.sawClientDeath = true;
    // Time that passed while a task that could have run was not run is no
    // fault of the protocol: the bound counts the rest.
    const uint64_t waited =
        stage.world.now() - request.start - (stage.world.jumped() - request.jumpedAtStart);
    if (stage.prompt && client.build == Build::kThisBuild && waited > 0)
      return client.name + ", frame " + std::to_string(request.frame) + ": waited " +
             std::to_string(waited) + " ms for a host that answers at once";
    // A stuck host or a stalled reader costs each client at most its cap,
    // for the request it makes and for one it waits behind.
    // Its own time in its sink is its own.
    const uint64_t bound = stage.scenario.requestBoundMs + client.readMs +
                           (stage.stalls ? 2 * uint64_t(stage.CapOf(client)) : 0);
    if (waited > bound)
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
  uint32_t shortestCap = scenario.capMs;
  for (const ClientPlan &client : scenario.clients)
    shortestCap = std::min(shortestCap, stage.CapOf(client));
  for (const HostPlan &host : scenario.hosts) {
    for (const TestProject &project : host.runs) {
      const int32_t bytes = FrameImageSize(project.width, project.height);
      largest = std::max(largest, RegionBytes(bytes, SpareSlotOffset(bytes)));
    }
    if (host.renderMs >= shortestCap) stage.stalls = true;
  }
  for (const ClientPlan &client : scenario.clients)
    if (client.readMs >= shortestCap) stage.stalls = true;
  stage.capTurn.assign(scenario.clients.size(), -1);
  stage.prompt = scenario.kills == 0 && scenario.timeJumps == 0;
  for (const HostPlan &host : scenario.hosts)
    if (host.renderMs || host.build != Build::kThisBuild) stage.prompt = false;
  // A request of the plain handshake whose token the server cannot tell from
  // what the region held is left to its client's time-out (docs/exchange.md),
  // and whoever waits behind it waits that long: the plain handshake's own
  // limit, not a lost signal.
  for (const ClientPlan &client : scenario.clients)
    if (client.readMs || client.build == Build::kPlain) stage.prompt = false;
  stage.regionWords.assign(size_t(largest + 3) / 4, 0);
  stage.region = reinterpret_cast<uint8_t *>(stage.regionWords.data());
  stage.regionBytes = uint64_t(largest);
  releases::SetRegion(stage.region, size_t(largest));
  Poke(&stage.guard.requestSerial, scenario.firstSerial);
  Poke(&stage.guard.replySerial, scenario.firstSerial);
  // As a run of a guarded build leaves it before it serves: marked, serving
  // none.
  if (HasGuard(scenario.hosts[0].build)) Poke(&stage.guard.magic, int32_t(kExchangeGuardMagic));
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
  stage.world.SetRefusedOpens(scenario.refusedOpens);
  stage.world.SetJumpBudget(scenario.timeJumps);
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
