// The text report of `stackgen --check` (check/result.h's report_text), written as it is made: the
// entries and fields as read, the layer table, what a run would write, the site block, the warnings
// and the stop, each table's cells formatted once and a part handed on at a line's end.
//
//   text::Out out(sink);  write_report_text(result, out);  out.flush();
//     -> sink("check of stackgen.ctl\ncontrol file stackgen.ctl\n  line  columns ...") in parts of
//        about text::kOutPart bytes, together the bytes of report_text(result)
#pragma once

#include "base/text.h"
#include "check/result.h"

namespace stackgen::check {

void write_report_text(const Result& r, text::Out& out);

}  // namespace stackgen::check
