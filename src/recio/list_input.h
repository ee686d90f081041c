// List-directed input: free-form values separated by blanks, tabs, commas, slashes and record ends,
// with null values, repeat counts (r*value, r*) and values continued over any number of records.
//
//   integer, real  from "5 2.5", "5,2.5", "5\t2.5", "5\n2.5" -> 5, 2.5
//                  from ",2.5" -> (unchanged), 2.5;  "2*7" -> 7, 7.0;  "5/" -> 5, (unchanged)
#pragma once

#include <span>

#include "recio/input_edit.h"

namespace recio {

// The list-directed READ statement. With no items it consumes exactly one record.
void read_list_items(Io& io, int unit, const Site& site, std::span<const InItem> items);

template <class... T>
void read_list(Io& io, int unit, const Site& site, T&&... items) {
  const InItem list[] = {in_item(items)..., InItem{InItem::Int, nullptr}};
  read_list_items(io, unit, site, std::span<const InItem>(list, sizeof...(T)));
}

}  // namespace recio
