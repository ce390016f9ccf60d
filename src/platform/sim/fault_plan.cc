/*
 * Counts calls by kind, picks the fault that strikes one, and settles whether it fails.
 */
#include "platform/sim/fault_plan.h"

namespace quorvelt {

const SimFault* FaultPlan::strike(const std::vector<SimFault>& faults, SimCall call) {
  // Counted before the search, so the first call is 1 and unstruck calls count too.
  const int count = ++counts_[call];
  for (const SimFault& fault : faults) {
    if (fault.call != call) continue;
    if (fault.occurrence != 0 && fault.occurrence != count) continue;
    return &fault;
  }
  return nullptr;
}

bool FaultPlan::fails(const SimFault& fault, CriticalErrorHandler* handler) {
  if (!fault.critical || handler == nullptr) return true;
  return handler->on_critical_error(*fault.critical) != CriticalAnswer::kIgnore;
}

}  // namespace quorvelt
