// Text helpers every folder may use (a leaf: it includes nothing of the project, does no I/O).
//
//   trim(" \t a b \t")     -> "a b"            blanks and tabs at either end
//   quoted("x.ctl")        -> "'x.ctl'"        a name or a value as a message quotes it
//   shortest(0.18)         -> "0.18"           the shortest text that reads back as the same double
//   shortest(1e300)        -> "1e+300"         (std::to_chars' general form)
//   shortest(0.18f)        -> "0.18"           ... as the same float
//   shortest_fixed(1e32f)  -> "100000000000000000000000000000000"   without an exponent, every finite
//   shortest_fixed(1e-45f) -> "0.000000000000000000000000000000000000000000001"   float (at most 48
//                                                                                 characters)
#pragma once

#include <string>
#include <string_view>

namespace stackgen::text {

std::string_view trim(std::string_view s);
std::string quoted(std::string_view s);
std::string shortest(double v);
std::string shortest(float v);
std::string shortest_fixed(float v);

}  // namespace stackgen::text
