#pragma once
// An environment variable set (or removed) for one test, the old value put back
// afterwards so that later tests in the same process see the environment they
// started with.
#include <cstdlib>
#include <optional>
#include <string>

namespace hwtest {

class ScopedEnv {
 public:
  // nullopt removes the variable for the life of the object.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace hwtest
