#pragma once
// The passes of a tolerance run in batches on threads, merged in pass order.
#include "analysis/sparse_pass.h"

namespace nodlux {

// Runs the passes of shape on up to threads threads with the plan's sparse
// reduction at vectorWidth, and leaves in store and stream what the passes
// one after another would leave, the observer told the same on the calling
// thread. False, changing nothing, when no thread could be started: the
// caller then runs the passes itself.
bool RunPassesInParallel(const RunShape& shape, int threads, int vectorWidth,
                         const CircuitPlan& plan, RandomStream& stream, ResultStore& store,
                         const AnalysisObserver& observer);

} // namespace nodlux
