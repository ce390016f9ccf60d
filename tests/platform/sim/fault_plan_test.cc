// The rule by which an injected fault strikes a call, for the simulated PC
// and FaultyMachine alike: the occurrence-th call of its kind, counted per
// kind, or every one; a handler's kIgnore lets the struck call go on.
#include "platform/sim/fault_plan.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quorvelt {
namespace {

SimFault fault_at(SimCall call, int occurrence, DosError error) {
  SimFault f;
  f.call = call;
  f.occurrence = occurrence;
  f.error = error;
  return f;
}

TEST(FaultPlan, TheOccurrenceOfItsKindOrEveryOneAndTheFirstThatFits) {
  const std::vector<SimFault> faults = {fault_at(SimCall::kWrite, 2, 5),
                                        fault_at(SimCall::kWrite, 0, 6),
                                        fault_at(SimCall::kClose, 1, 7)};
  FaultPlan plan;
  // Calls in this order, and the error of the fault that strikes each (0: none).
  const std::vector<std::pair<SimCall, DosError>> calls = {
      {SimCall::kRead, 0},  {SimCall::kWrite, 6}, {SimCall::kClose, 7},
      {SimCall::kWrite, 5}, {SimCall::kClose, 0}, {SimCall::kWrite, 6},
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const SimFault* struck = plan.strike(faults, calls[i].first);
    EXPECT_EQ(struck != nullptr ? struck->error : DosError{0}, calls[i].second) << "call " << i;
  }
  // Counted anew once forgotten: the first close is struck again.
  plan.forget();
  ASSERT_NE(plan.strike(faults, SimCall::kClose), nullptr);
}

class Answering : public CriticalErrorHandler {
 public:
  explicit Answering(CriticalAnswer answer) : answer_(answer) {}
  CriticalAnswer on_critical_error(const CriticalFailure&) override {
    ++asked;
    return answer_;
  }
  int asked = 0;

 private:
  CriticalAnswer answer_;
};

TEST(FaultPlan, ADriveFailureAsksTheHandlerWhoseIgnoreLetsTheCallGoOn) {
  SimFault plain = fault_at(SimCall::kWrite, 1, 5);
  SimFault critical = plain;
  critical.critical = CriticalFailure{DriveFailure::kNotReady, true, true};
  Answering ignore(CriticalAnswer::kIgnore);
  Answering fail(CriticalAnswer::kFail);
  EXPECT_TRUE(FaultPlan::fails(plain, &ignore));
  EXPECT_EQ(ignore.asked, 0);
  EXPECT_FALSE(FaultPlan::fails(critical, &ignore));
  EXPECT_TRUE(FaultPlan::fails(critical, &fail));
  EXPECT_TRUE(FaultPlan::fails(critical, nullptr));
  EXPECT_EQ(ignore.asked + fail.asked, 2);
}

}  // namespace
}  // namespace quorvelt
