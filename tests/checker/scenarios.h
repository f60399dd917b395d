#pragma once
// The scenarios the checker explores: small on purpose (a host or two, two
// clients, a few requests each), because the faults of a protocol show in
// small configurations and small ones can be explored completely.
#include <vector>

#include "stage.h"

namespace model {

std::vector<Scenario> ExchangeScenarios();

}  // namespace model
