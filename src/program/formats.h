// The program's formats and its procedures as tracebacks show them: the one place in the tree where
// each is written. The driver, the utilities, the tests, the fuzz targets and the benchmarks include
// this header.
//
//   format           statements                                   example record
//   kPromptOut       75  the console prompt, left open            " Enter name of control file ..."
//   kText            78 94 100 114 123 119(skipcmnt), 83 110 ...  any text in or out
//   kPair1Out        132                                          |    25     3.50|
//   kParam2Out       139                                          |    0.50|
//   kLayerIndexPair  146 (read), 171 (written)                    |     4  30.00|
//   kModelHead       163  model record 2                          Vs at 23, density at 34, third at 81
//   kLayerCountIn    166  model record 5                          count at 34-37
//   kLayerCountOut   176                                          |    3|
//   kExplanation     177 180                                      "!  For each layer- ..."
//   kLayerIn         185  one model layer record                  fields at 68, 79, 90, 101
//   kLayerOut        192  one layer line                          |    1  1.0000E+01  2.5000E+02 ...|
//   kHalfspaceNoteOut 198                                         "!  Halfspace Vs and density ..."
//   kHalfspaceOut    200                                          |  3.50  2.80|
//
// Statement numbers are a contract: tracebacks, the user's guide and the expected standard error of
// the end-to-end cases show them.
#pragma once

#include "recio/diagnostic.h"
#include "recio/format.h"

namespace stackgen {

using recio::Format;

inline constexpr Format kPromptOut{"(A, $)"};
inline constexpr Format kText{"(A)"};  // every text in and out
inline constexpr Format kPair1Out{"(1X, I5, 1X, F8.2)"};
inline constexpr Format kParam2Out{"(1X, F7.2)"};
inline constexpr Format kLayerIndexPair{"(1X, I5, 1X, F6.2)"};  // read from the control file, written out
inline constexpr Format kModelHead{"(T23, E10.3, T34, E10.3, T81, F6.1)"};
inline constexpr Format kLayerCountIn{"(T34, I4)"};
inline constexpr Format kLayerCountOut{"(1X, I4)"};
inline constexpr Format kExplanation{"(A, 2X, 2A)"};
inline constexpr Format kLayerIn{"(66X, 4(1X, E10.3))"};
inline constexpr Format kLayerOut{"(1X, I4, 1P, 4(1X, E11.4))"};
inline constexpr Format kHalfspaceNoteOut{"(A, 2X, A)"};
inline constexpr Format kHalfspaceOut{"(1X, F5.2, 1X, F5.2)"};

// The procedures that contain statements that can fail, as they appear in a traceback.
inline constexpr recio::Procedure kMain{"_MAIN__", 3, 7};
inline constexpr recio::Procedure kSkip{"_skip_", 4, 0};
inline constexpr recio::Procedure kSkipcmnt{"_skipcmnt_", 23, 0};

// Statement numbers inside the utilities.
inline constexpr int kSkipRead = 100;           // skip: the list-directed READ without items
inline constexpr int kSkipcmntRead = 119;       // skipcmnt: the READ of one line with (A)
inline constexpr int kSkipcmntBackspace = 126;  // skipcmnt: the BACKSPACE over the entry line

}  // namespace stackgen
