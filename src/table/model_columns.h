// The fields of the model file that the program reads, as its formats lay them out
// (program/formats.h, through the statement table): the one source of their columns for table/.
//
//   kHalfspaceVs       line 2, columns 23-32 (E10.3)   from kModelHead's first field
//   kHalfspaceDensity  line 2, columns 34-43 (E10.3)   its second
//   kThirdValue        line 2, columns 81-86 (F6.1)    its third
//   kLayerCountField   line 5, columns 34-37 (I4)      kLayerCountIn's field
//   kLayerFields[k]    each layer line: thickness, Vs, density, damping (E10.3), kLayerIn's fields
//   columns(kThirdValue) -> "81-86"
#pragma once

#include <string>

#include "program/statement_table.h"

namespace table {

struct FieldColumns {
  int first = 0;  // from 1
  int width = 0;
  int decimals = 0;  // implied decimals of a real field read without a point
  constexpr int last() const { return first + width - 1; }
};

constexpr FieldColumns field_columns(stackgen::Stmt s, int k) {
  const recio::Slot& slot = stackgen::entry(s).format->slot(k);
  return {slot.column + 1, slot.w, slot.d};
}

inline constexpr FieldColumns kHalfspaceVs = field_columns(stackgen::Stmt::ModelHead, 0);
inline constexpr FieldColumns kHalfspaceDensity = field_columns(stackgen::Stmt::ModelHead, 1);
inline constexpr FieldColumns kThirdValue = field_columns(stackgen::Stmt::ModelHead, 2);
inline constexpr FieldColumns kLayerCountField = field_columns(stackgen::Stmt::LayerCount, 0);
inline constexpr FieldColumns kLayerFields[4] = {
    field_columns(stackgen::Stmt::Layer, 0), field_columns(stackgen::Stmt::Layer, 1),
    field_columns(stackgen::Stmt::Layer, 2), field_columns(stackgen::Stmt::Layer, 3)};

// The line of each in the model file (from 1): what the program passes over before it.
inline constexpr int kHeadLine = 2, kCountLine = 5, kFirstLayerLine = 7;

// The columns of a layer line that the program passes over, as the model files written here lay
// them out (the shipped example's layout, from 1): the layer's number 1-5, its name 8-56, its top
// depth 58-66, all before the first field the program reads.
inline constexpr FieldColumns kLayerNumber{1, 5, 0}, kLayerName{8, 49, 0}, kLayerDepth{58, 9, 3};
static_assert(kLayerDepth.last() < kLayerFields[0].first, "the depth label before the thickness");

inline std::string columns(const FieldColumns& f) {
  return std::to_string(f.first) + "-" + std::to_string(f.last());
}

}  // namespace table
