#pragma once

#include <ostream>
#include <string>

// Table cases that carry a `name`: listings and failures show the name instead of the
// case's bytes. A test file brings PrintTo into the namespace of its cases
// (`using namedcases::PrintTo;`) and passes CaseName to INSTANTIATE_TEST_SUITE_P.
namespace namedcases {

template<typename Case>
requires requires(const Case &c)
{
    *c.name;
}
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

struct CaseName
{
    template<typename Info>
    std::string operator()(const Info &info) const
    {
        return std::string(info.param.name);
    }
};

} // namespace namedcases
