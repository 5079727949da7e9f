/*
 * Lets ranks agree on a failure and exchange byte strings of any length, and reads a rank's place
 * from the environment. A string travels as its size, then its pieces, all under tag 0, so a
 * pair's sends and receives must match in order. Agreement on a failure uses the same messages to
 * bring its text to rank 0.
 */
#include "job.hpp"

#include <mpi.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace label_edges {

namespace {

// The most one message carries: few enough bytes for a message that finds no room to be
// taken all the same, into a block of that size kept for it.
constexpr std::uint64_t kPiece = std::uint64_t{1} << 20;

// Takes the `size` bytes rank `from` sends, keeping none.
void discardBytes(int from, std::uint64_t size) {
  // Static, so that it takes neither heap, which has just run out, nor a megabyte of stack.
  static char scrap[kPiece];
  for (std::uint64_t at = 0; at < size; at += kPiece)
    MPI_Recv(scrap, static_cast<int>(std::min(kPiece, size - at)), MPI_BYTE, from, 0,
             MPI_COMM_WORLD, MPI_STATUS_IGNORE);
}

} // namespace

bool Job::anyFailed(const Outcome &failure) const {
  const int failed = failure ? 1 : 0;
  std::vector<int> failedAt(static_cast<std::size_t>(ranks));
  MPI_Allgather(&failed, 1, MPI_INT, failedAt.data(), 1, MPI_INT, MPI_COMM_WORLD);
  // Every rank holds the same flags, so all pick the same lowest failing rank.
  const auto first = std::find(failedAt.begin(), failedAt.end(), 1);
  if (first == failedAt.end())
    return false;
  const auto firstRank = static_cast<int>(first - failedAt.begin());
  if (rank == firstRank && rank != 0)
    sendBytes(failure->where + '\n' + failure->what, 0);
  if (rank == 0) {
    Failure said = rank == firstRank ? *failure : Failure{};
    if (rank != firstRank) {
      const std::string text = receiveBytes(firstRank);
      // The text is split at its first newline, so `where` must hold none, while `what` may.
      said.where = text.substr(0, text.find('\n'));
      said.what = text.substr(text.find('\n') + 1);
    }
    report(said);
  }
  return true;
}

void Job::sendBytes(std::string_view bytes, int to) const {
  // 2.5 MiB goes as the size, then pieces of 1, 1 and 0.5 MiB; empty bytes send the size alone.
  const std::uint64_t size = bytes.size();
  MPI_Send(&size, 1, MPI_UINT64_T, to, 0, MPI_COMM_WORLD);
  for (std::uint64_t at = 0; at < size; at += kPiece)
    MPI_Send(bytes.data() + at, static_cast<int>(std::min(kPiece, size - at)), MPI_BYTE, to, 0,
             MPI_COMM_WORLD);
}

std::string Job::receiveBytes(int from) const {
  std::uint64_t size = 0;
  MPI_Recv(&size, 1, MPI_UINT64_T, from, 0, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  std::string bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc &) {
    // Pieces left untaken would also match the next receive from this rank.
    discardBytes(from, size);
    throw;
  }
  for (std::uint64_t at = 0; at < size; at += kPiece)
    MPI_Recv(bytes.data() + at, static_cast<int>(std::min(kPiece, size - at)), MPI_BYTE, from, 0,
             MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  return bytes;
}

std::optional<Job> jobFromEnvironment() {
  const char *rank = std::getenv("OMPI_COMM_WORLD_RANK"),
             *size = std::getenv("OMPI_COMM_WORLD_SIZE");
  if (rank == nullptr || size == nullptr)
    return std::nullopt;
  Job job;
  const auto readInt = [](const char *text, int &value) {
    const char *end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, value);
    // The whole text must be a number: "4x" stops short of the end and is refused.
    return error == std::errc() && at == end;
  };
  // Together these bounds also refuse a job of zero ranks.
  if (!readInt(rank, job.rank) || !readInt(size, job.ranks) || job.rank < 0 ||
      job.rank >= job.ranks)
    return std::nullopt;
  return job;
}

} // namespace label_edges
