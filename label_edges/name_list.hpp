// Names one after another, as a batch of them is read, sent and taken.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace label_edges {

// A list of names, kept in one block of bytes: as a vector of them, but for what takes room.
class NameList {
public:
  std::size_t size() const { return ends.size(); }
  bool empty() const { return ends.empty(); }
  std::string_view operator[](std::size_t k) const {
    const std::size_t begin = k == 0 ? 0 : ends[k - 1];
    return {text.data() + begin, ends[k] - begin};
  }
  void push_back(std::string_view name) {
    text.insert(text.end(), name.begin(), name.end());
    ends.push_back(text.size());
  }
  void clear() {
    text.clear();
    ends.clear();
  }
  // The bytes of every name.
  std::size_t textSize() const { return text.size(); }
  // What the list holds, with room to grow.
  std::size_t bytes() const { return text.capacity() + sizeof(std::size_t) * ends.capacity(); }

  // The names' bytes, one after another: the list's whole text, for sending as it lies;
  // assign() takes such text back.
  const std::vector<char> &allText() const { return text; }
  // Makes the list the names of `sizes` bytes each, in order, whose bytes are `bytes`; `bytes`
  // takes the list's former block, for what it is next filled with to reuse.
  template <class Sizes> void assign(std::vector<char> &bytes, const Sizes &sizes) {
    text.swap(bytes);
    ends.resize(sizes.size());
    std::size_t end = 0;
    for (std::size_t k = 0; k < sizes.size(); ++k)
      ends[k] = end += sizes[k];
  }

private:
  std::vector<char> text;
  std::vector<std::size_t> ends;
};

} // namespace label_edges
