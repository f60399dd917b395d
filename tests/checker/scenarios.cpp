#include "scenarios.h"

#include "exchange_timing.h"

namespace model {

namespace {

TestProject Project(int id, int32_t width, int32_t height, int32_t frameCount) {
  TestProject project;
  project.id = id;
  project.width = width;
  project.height = height;
  project.frameCount = frameCount;
  return project;
}

// Every frame of P and of its transposition Q has the same byte count.
const TestProject kP = Project(1, 3, 2, 4);
const TestProject kQ = Project(2, 2, 3, 4);
// Another project of P's shape.
const TestProject kR = Project(3, 3, 2, 6);

TestProject Named(TestProject project, uint32_t run) {
  project.run = run;
  return project;
}

TestProject AtRate(TestProject project, uint32_t rate) {
  project.rate = rate;
  return project;
}

// P's reference AVI as this build writes it, naming the run that wrote it;
// and another run (of the same host process) of another project with P's
// shape, length and rate: only the run tells the two apart.
const TestProject kPNamed = Named(kP, 1);
const TestProject kS = Named(Project(4, 3, 2, 4), 2);
// Another project of P's shape and length, at another rate.
const TestProject kT = AtRate(Project(5, 3, 2, 4), 30);
// A project of P's length and rate, of another frame size.
const TestProject kU = Project(6, 2, 2, 4);

HostPlan Host(std::vector<TestProject> runs, uint32_t renderMs = 0) {
  HostPlan host;
  host.runs = std::move(runs);
  host.renderMs = renderMs;
  return host;
}

ClientPlan Client(const char *name, std::vector<int32_t> frames, TestProject stream = kP) {
  ClientPlan client;
  client.name = name;
  client.stream = stream;
  client.frames = std::move(frames);
  return client;
}

// A codec instance: it states only the shape of what it decodes.
ClientPlan Codec(const char *name, std::vector<int32_t> frames, TestProject stream = kP) {
  ClientPlan client = Client(name, std::move(frames), stream);
  client.statesProject = false;
  return client;
}

// A client of another build: the plain handshake, or a release as shipped.
ClientPlan Of(Build build, const char *name, std::vector<int32_t> frames) {
  ClientPlan client = Client(name, std::move(frames));
  client.build = build;
  return client;
}

ClientPlan Plain(const char *name, std::vector<int32_t> frames) {
  return Of(Build::kPlain, name, std::move(frames));
}

HostPlan HostOf(Build build, std::vector<TestProject> runs) {
  HostPlan host = Host(std::move(runs));
  host.build = build;
  return host;
}

ClientPlan Killable(ClientPlan client) {
  client.killable = true;
  return client;
}

ClientPlan SlowReader(ClientPlan client, uint32_t readMs) {
  client.readMs = readMs;
  return client;
}

ClientPlan WithoutOwnEvents(ClientPlan client) {
  client.ownEvents = false;
  return client;
}

}  // namespace

std::vector<Scenario> ExchangeScenarios() {
  std::vector<Scenario> all;
  // `bound` is each scenario's depth: the small ones to two or three
  // preemptions, the ones that kill at every point to none. Since every word
  // of the guard is a point where another process may run, the schedules
  // within a bound have grown about five-fold, so the test command explores
  // the deeper scenarios one preemption short of it, with three times the
  // random schedules beyond. `exchange_checker --bound N` explores any depth.
  auto add = [&all](const char *name, std::vector<HostPlan> hosts, std::vector<ClientPlan> clients,
                    int bound, int randomRuns = 1000) {
    Scenario scenario;
    scenario.name = name;
    scenario.hosts = std::move(hosts);
    scenario.clients = std::move(clients);
    scenario.preemptionBound = bound >= 2 ? bound - 1 : bound;
    scenario.randomRuns = bound >= 2 ? randomRuns * 3 : randomRuns;
    all.push_back(scenario);
    return &all.back();
  };

  add("in order", {Host({kP})}, {Client("pipe", {0, 1, 2}), Codec("codec", {1, 2, 3})}, 1, 3000);
  add("at random", {Host({kP})}, {Client("pipe", {3, 0, 2}), Codec("codec", {2, 0})}, 2);
  add("plain client beside a numbered one", {Host({kP})},
      {Client("pipe", {0, 1, 2}), Plain("old codec", {2, 3})}, 2);
  add("slow host", {Host({kP}, 400)}, {Client("pipe", {0, 1, 2}), Codec("codec", {2, 3})}, 2);
  Scenario *stuck =
      add("stuck host", {Host({kP}, 5000)}, {Client("pipe", {0}), Codec("codec", {1})}, 2);
  stuck->capMs = 2000;
  add("run ends and the next starts", {Host({kP, kP})},
      {Client("pipe", {0, 1, 2}), Codec("codec", {3, 2})}, 2);
  add("next run is of another shape", {Host({kP, kQ})},
      {Client("pipe", {0, 1, 2}), Client("transposed", {0, 1}, kQ)}, 2);
  Scenario *bound = add("next run is another project of the same shape", {Host({kP, kR})},
                        {Codec("codec", {0, 1, 2})}, 3);
  bound->hosts[0].deliveriesPerRun = 1;
  add("a stream of another shape", {Host({kP})},
      {Client("pipe", {0, 1}), Codec("transposed", {0, 1}, kQ)}, 2);
  Scenario *killed =
      add("a client dies anywhere", {Host({kP})},
          {Killable(Client("pipe", {0, 1, 2})), Client("other", {1, 2, 3})}, 0, 3000);
  killed->kills = 1;
  Scenario *killedSlow =
      add("a client dies while the host renders", {Host({kP}, 100)},
          {Killable(Client("pipe", {0, 1})), Plain("old codec", {2, 3})}, 0, 3000);
  killedSlow->kills = 1;
  Scenario *hostDies = add("the host dies and another serves", {Host({kP}), Host({kP})},
                           {Client("pipe", {0, 1, 2}), Codec("codec", {1})}, 0, 200);
  hostDies->hosts[0].killable = true;
  hostDies->hosts[1].name = "next host";
  hostDies->hosts[1].after = 0;
  hostDies->kills = 1;
  Scenario *reused = add("the host dies and its id is reused", {Host({kP})},
                         {Client("pipe", {0, 1}), Codec("codec", {1, 2})}, 0, 500);
  reused->hosts[0].killable = true;
  reused->hosts[0].idReusedAfterDeath = true;
  reused->kills = 1;
  Scenario *wrap = add("request numbers wrap", {Host({kP})},
                       {Client("pipe", {0, 1, 2}), Codec("codec", {2, 1})}, 2);
  wrap->firstSerial = INT32_MAX - 1;
  add("a host of the plain handshake", {HostOf(Build::kPlain, {kP})},
      {Client("pipe", {0, 1}), Codec("codec", {1, 0})}, 2);
  // A render that ends just as the client looks again: what the client reads
  // after it sees its number must already be there.
  add("a host as slow as the client's first wait", {Host({kP}, kClientFirstWaitMs)},
      {Client("pipe", {0, 1, 2})}, 2);
  // A reply settled just as its client gives up: exactly one of the two wins.
  Scenario *capped =
      add("a host as slow as the cap", {Host({kP}, 2000)}, {Client("pipe", {0, 1, 2})}, 3);
  capped->capMs = 2000;
  // Small enough to explore at its whole depth: a reply settled as its client
  // withdraws takes three preemptions.
  capped->preemptionBound = 3;
  add("clients without the reply event", {Host({kP})},
      {WithoutOwnEvents(Client("pipe", {0, 1, 2})), WithoutOwnEvents(Codec("codec", {2, 3}))}, 1);
  Scenario *otherAfterDeath = add("the host dies and a run of another project serves",
                                  {Host({kP}), Host({kR})}, {Client("pipe", {0, 1, 2})}, 1, 500);
  otherAfterDeath->hosts[0].killable = true;
  otherAfterDeath->hosts[1].name = "next host";
  otherAfterDeath->hosts[1].after = 0;
  otherAfterDeath->kills = 1;
  add("a reader slower than the next render", {Host({kP})},
      {SlowReader(Client("pipe", {0, 1, 2, 3}), 100), Codec("codec", {1, 2})}, 1);
  // A request whose client died is answered while another client reads the
  // frame rendered ahead for it.
  Scenario *deadBesideReader =
      add("a client dies as a slow reader takes the spare slot", {Host({kP}, 100)},
          {Killable(Client("pipe", {0, 1, 2})), SlowReader(Client("reader", {2}), 1000)}, 1, 500);
  deadBesideReader->kills = 1;
  // No run starts after this one to withdraw what it left pending.
  Scenario *ended = add("the run ends and the host stays", {Host({kP})},
                        {Client("pipe", {0, 1, 2, 3}), Codec("codec", {2, 3})}, 2);
  ended->hosts[0].staysAfterLastRun = true;
  add("two readers of the spare slot", {Host({kP})},
      {Client("pipe", {0, 1, 2, 3}), Client("second pipe", {1, 2, 3})}, 1);
  // The scenarios below let the clock jump once a schedule, at any step, as
  // the jump counts as a preemption: where time-outs meet a host or a
  // reader that is not run.
  auto jumping = [](Scenario *scenario) { scenario->timeJumps = 1; };
  // A client of this build that gave up on a host without the guard asks it
  // no more: nothing would tell the late reply from the next one's. Another
  // client's next request is not covered (docs/exchange.md, earlier builds).
  jumping(add("a host of the plain handshake, not run for a while", {HostOf(Build::kPlain, {kP})},
              {Client("pipe", {0, 1, 2, 1})}, 1));
  jumping(add("a plain client alone", {Host({kP})}, {Plain("old codec", {0, 1, 2})}, 2));
  jumping(add("a plain client beside a numbered one, not run for a while", {Host({kP})},
              {Client("pipe", {0, 1, 2}), Plain("old codec", {2, 3})}, 0));
  // Earlier releases as they shipped, beside this build.
  jumping(add("a client of 1.1 beside this build's", {Host({kP})},
              {Client("pipe", {0, 1, 2}), Of(Build::kRelease1_1, "codec of 1.1", {1, 2, 3})}, 0));
  jumping(add("a client of 1.0 beside this build's", {Host({kP})},
              {Client("pipe", {0, 1, 2}), Of(Build::kRelease1_0, "codec of 1.0", {2, 3})}, 0));
  jumping(add("a host of 1.1", {HostOf(Build::kRelease1_1, {kP})},
              {Client("pipe", {0, 1, 2}), Codec("codec", {2, 1})}, 0));
  jumping(add("a host of 1.0", {HostOf(Build::kRelease1_0, {kP})},
              {Client("pipe", {0, 1}), Codec("codec", {1, 0})}, 0));
  // A reply settled just as its client, not run for a while, gives up: the
  // frame came from the spare slot, which must not stay lent to it.
  // (A reply settled by a plain store instead of a compare-and-swap, which
  // both sides would win, takes it one preemption deeper: the mutation run
  // explores it there.)
  Scenario *givesUp = add("a reply from the spare slot as its client gives up", {Host({kP})},
                          {Client("pipe", {0, 1, 2, 3})}, 2);
  givesUp->capMs = 200;
  givesUp->preemptionBound = 2;
  jumping(givesUp);
  // Runs told apart by what only the guard's newer fields state: a file that
  // names its run, and a project that differs from P by its rate alone.
  add("a file naming its run while another run of its shape, length and rate serves",
      {Host({kPNamed, kS})}, {Client("pipe", {0, 1, 2}, kPNamed), Codec("codec", {1, 2}, kPNamed)},
      2);
  Scenario *rate = add("next run is another project of the same shape and length, at another rate",
                       {Host({kP, kT})}, {Client("pipe", {0, 1, 2})}, 3);
  rate->hosts[0].deliveriesPerRun = 1;
  // A dead host's run has ended, whatever it stated: a client that knew the
  // run while its host lived is told so, not that the stream is another's.
  Scenario *deadBetween =
      add("the host dies between requests of another run and another shape", {Host({kPNamed})},
          {Client("other run", {0, 1}, kS), Client("transposed", {0, 1}, kQ)}, 0, 500);
  deadBetween->hosts[0].killable = true;
  deadBetween->kills = 1;
  // A run of 1.1 states no shape and no identity: what this build's dead run
  // left in those fields is not its own (it would make P's streams, of
  // another byte count, its own).
  Scenario *oldAfterDead =
      add("a host of 1.1 after this build's host died",
          {Host({kPNamed}), HostOf(Build::kRelease1_1, {kU})},
          {Client("pipe", {0, 1}), Client("named pipe", {1}, kPNamed)}, 0, 200);
  oldAfterDead->hosts[0].killable = true;
  oldAfterDead->hosts[1].name = "host of 1.1";
  oldAfterDead->hosts[1].after = 0;
  oldAfterDead->kills = 1;
  // A host that cannot be opened (another user's) is neither taken for dead
  // nor waited for past the cap.
  Scenario *unopened = add("the host's process cannot be opened at first", {Host({kP}, 400)},
                           {Client("pipe", {0, 1, 2}), Codec("codec", {2, 3})}, 2);
  unopened->refusedOpens = 2;
  Scenario *unopenedDies = add("the host's process cannot be opened and the host dies",
                               {Host({kP}, 400)}, {Client("pipe", {0, 1, 2})}, 0, 500);
  unopenedDies->refusedOpens = 3;
  unopenedDies->capMs = 2000;
  unopenedDies->hosts[0].killable = true;
  unopenedDies->kills = 1;
  // A host that renders for hundreds of milliseconds is waited on with its
  // process when it dies; the next host's run is not ended by that.
  Scenario *slowDies = add("a slow host dies and another serves", {Host({kP}, 300), Host({kP})},
                           {Client("pipe", {0, 1, 2, 3})}, 0, 200);
  slowDies->hosts[0].killable = true;
  slowDies->hosts[1].name = "next host";
  slowDies->hosts[1].after = 0;
  slowDies->kills = 1;
  // Request numbers that wrap beside a client that waits on the finish event:
  // one of 1.1, and one of this build opened without the reply event.
  for (const ClientPlan &peer : {Of(Build::kRelease1_1, "codec of 1.1", {2, 1}),
                                 WithoutOwnEvents(Codec("codec without the reply event", {2, 1}))})
    add(("request numbers wrap beside the " + peer.name).c_str(), {Host({kP})},
        {Client("pipe", {0, 1, 2}), peer}, 1)
        ->firstSerial = INT32_MAX - 1;
  // Clients of this build are answered at once beside one that waits on the
  // finish event, whichever asked last.
  for (const ClientPlan &peer :
       {Of(Build::kRelease1_1, "codec of 1.1", {1, 2, 3}),
        Of(Build::kRelease1_0, "codec of 1.0", {2, 3}),
        WithoutOwnEvents(Codec("codec without the reply event", {1, 2, 3}))})
    add(("this build's client answered at once beside the " + peer.name).c_str(), {Host({kP})},
        {Client("pipe", {0, 1, 2}), peer}, 2);
  // A late reply signal, a jump of the clock and a preemption together.
  jumping(add("a host as slow as the client's first wait, not run for a while",
              {Host({kP}, kClientFirstWaitMs)}, {Client("pipe", {0, 1, 2})}, 2));
  // An application stopped inside its sink while it holds the exchange.
  Scenario *stalled = add("a stalled reader", {Host({kP})},
                          {SlowReader(Client("pipe", {0, 1}), 10000), Codec("codec", {1, 2})}, 1);
  stalled->capMs = 2000;
  jumping(stalled);
  // One application's short wait for a stuck host is its own.
  ClientPlan impatient = Client("impatient pipe", {0, 1});
  impatient.capMs = 2000;
  jumping(add("a short wait beside the default one", {Host({kP}, 3000)},
              {impatient, Codec("codec", {1, 2})}, 1));
  return all;
}

}  // namespace model
