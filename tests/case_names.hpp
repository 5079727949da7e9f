// How the rows of a table of cases are named and printed: by their `name` field.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

// In the unnamed namespace of the file including this one, where the cases live, for
// GoogleTest's printer to find it.
namespace {
template <class Case, class = decltype(std::declval<const Case &>().name)>
std::ostream &operator<<(std::ostream &out, const Case &c) {
  return out << c.name;
}
} // namespace

// Names each case of a table after its `name` field.
struct CaseName {
  template <class Case> std::string operator()(const testing::TestParamInfo<Case> &c) const {
    return c.param.name;
  }
};
