#pragma once
// The pause function for runs on the simulated adapter: every pause goes into
// the adapter's record, between the exchanges it separates.

#include "link/pause.h"
#include "sim/simulated_adapter.h"

namespace ps::sim {

// `adapter` must outlive the returned function. With `sleep` the pause also
// really waits (the demo keeps the real timing); tests leave it off.
link::PauseFunction recordingPause(SimulatedAdapter& adapter, bool sleep = false);

}  // namespace ps::sim
