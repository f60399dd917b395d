#pragma once
// A scenario of the exchange in the model: hosts that serve runs of projects
// and clients that ask for frames, all running the real roles of shared/, and
// the judge that looks at every answer and at every step in between.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exchange_client.h"
#include "exchange_server.h"
#include "model_world.h"
#include "test_frames.h"

namespace model {

// Which build a peer of a scenario runs.
enum class Build {
  kThisBuild,
  kPlain,       // the plain handshake alone: a peer that finds no guard
  kRelease1_0,  // the role files of release 1.0, as shipped
  kRelease1_1,  // those of release 1.1
};

struct HostPlan {
  std::string name = "host";
  std::vector<TestProject> runs;  // served one after another
  // A run other than the last ends once the clients have had this many more
  // frames delivered during it.
  int deliveriesPerRun = 2;
  uint32_t renderMs = 0;  // how long the host takes for a frame
  Build build = Build::kThisBuild;
  bool killable = false;
  bool idReusedAfterDeath = false;
  // The host that must have died before this one starts serving (-1: none).
  int after = -1;
  // true: the last run ends like the others, and the host lives on serving
  // none (an output run finished, the application still open).
  bool staysAfterLastRun = false;
};

struct ClientPlan {
  std::string name;
  TestProject stream;         // the project whose reference AVI it decodes
  bool statesProject = true;  // false: states only the shape, as the codec does
  Build build = Build::kThisBuild;
  bool killable = false;
  uint32_t capMs = 0;  // how long it waits for a stuck host; 0: the scenario's
  // false: opened while a run of an earlier build served, which made no
  // reply or request event: it asks through the command event and waits on
  // the finish event, as clients of that build do.
  bool ownEvents = true;
  uint32_t readMs = 0;  // how long the application stays inside its sink (this build)
  std::vector<int32_t> frames;
};

struct Scenario {
  std::string name;
  std::vector<HostPlan> hosts;
  std::vector<ClientPlan> clients;
  uint32_t capMs = 300000;
  int32_t firstSerial = 0;  // where request numbers start
  int kills = 0;
  // How many opens of a live host's process fail first, for want of rights.
  int refusedOpens = 0;
  // How often a schedule may let the clock jump while a task could run.
  int timeJumps = 0;
  int preemptionBound = 2;
  int randomRuns = 200;
  // A request must end within this much virtual time once a host serves.
  uint32_t requestBoundMs = 3000;
};

// One run of a scenario under one chooser: builds a fresh world, runs it and
// judges it. Returns "" or the violation.
std::string RunScenario(const Scenario &scenario, Chooser &chooser,
                        std::vector<TraceStep> *trace = nullptr,
                        std::vector<std::string> *taskNames = nullptr);

}  // namespace model
