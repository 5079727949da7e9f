// The MPI job: this rank, how many there are, and the steps they take together.
#pragma once

#include "failure.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace label_edges {

struct Job {
  int rank = 0, ranks = 1;

  // This rank as messages name it: "rank 3".
  std::string name() const { return "rank " + std::to_string(rank); }

  // Whether any rank failed: the first failing rank's failure goes to rank 0, which reports
  // it. Every rank must call it at the same step.
  bool anyFailed(const Outcome &failure) const;

  // Sends `bytes`, allocating nothing.
  void sendBytes(std::string_view bytes, int to) const;
  // Takes what sendBytes sent; throws std::bad_alloc, once the bytes are taken, where they
  // find no room, so that the sender never waits on them for ever.
  std::string receiveBytes(int from) const;
};

// Where Open MPI's launcher puts this rank in the job, told before MPI starts; none where the
// environment does not say.
std::optional<Job> jobFromEnvironment();

} // namespace label_edges
