/*
 * Names inputs for messages, and looks each one up without opening it to gather file identities
 * and a byte total.
 */
#include "inputs.hpp"

#include "fields.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace label_edges {

std::string shownInputName(const std::string &input) {
  return input == "-" ? "(standard input)" : shownPath(input);
}

InputsAtStart::InputsAtStart(const std::vector<std::string> &inputs) {
  for (const std::string &input : inputs) {
    struct stat info {};
    const int status = input == "-" ? fstat(STDIN_FILENO, &info) : ::stat(input.c_str(), &info);
    // An input that cannot be looked up is skipped without a failure, so `files` may be shorter
    // than `inputs`.
    if (status != 0)
      continue;
    files.push_back({shownInputName(input), {info.st_dev, info.st_ino}});
    if (S_ISREG(info.st_mode))
      regularBytes += static_cast<std::uint64_t>(info.st_size);
  }
}

} // namespace label_edges
