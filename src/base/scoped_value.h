// A variable that holds a value for as long as a scope lasts.
#pragma once

#include <utility>

namespace quorvelt {

// Gives variable the value now and its previous value back when the scope
// ends, however it ends (by an error raised inside it too).
template <typename T>
class ScopedValue {
 public:
  ScopedValue(T& variable, T value)
      : variable_(variable), previous_(std::exchange(variable, std::move(value))) {}
  ~ScopedValue() { variable_ = std::move(previous_); }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  T& variable_;
  T previous_;
};

}  // namespace quorvelt
