#include "recio/input_edit.h"

#include <algorithm>
#include <bit>
#include <string>

#include "recio/real_convert.h"
#include "recio/real_scan.h"

namespace recio {

FieldResult read_integer(std::string_view field, std::int32_t& out) {
  // Step 1: before the first significant digit, blanks, plus signs and zeros are skipped and every
  // minus marks the value negative.
  bool negative = false;
  std::size_t i = 0;
  for (; i < field.size(); ++i) {
    const char c = field[i];
    if (c == ' ' || c == '+' || c == '0') continue;
    if (c == '-') {
      negative = true;
      continue;
    }
    if (c >= '1' && c <= '9') break;
    return {kInvalidChar, static_cast<int>(i)};
  }

  // Step 2: the significant digits, blanks ignored. Only the first ten are accumulated (below
  // 10^10, well inside 64 bits); more than ten is out of range, decided after the whole field has
  // been checked for invalid characters.
  std::int64_t magnitude = 0;
  int count = 0;
  for (; i < field.size(); ++i) {
    const char c = field[i];
    if (c == ' ') continue;
    if (c < '0' || c > '9') return {kInvalidChar, static_cast<int>(i)};
    if (count <= 10) {
      if (count < 10) magnitude = magnitude * 10 + (c - '0');
      ++count;
    }
  }

  // Step 3: no significant digit is 0. Step 4: the range, -2147483648 included.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  if (count > 10 || magnitude > limit) return {kIntegerRange, 0};
  out = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return {};
}

FieldResult read_real(std::string_view field, int d, float& out) {
  // The common shapes take the short path, which gives the state table's scan, straight into the
  // conversion's integer form.
  ShortScan s;
  if (scan_short(field, d, s))
    return {convert_digits(s.n, s.kept, s.b, s.negative, out) ? kStored : kRealRange, 0};
  const RealScan scan = scan_real_by_states(field, d);
  switch (scan.kind) {
    case RealScan::Zero:
      out = 0.0f;  // +0.0, all bits zero, even after a minus
      return {};
    case RealScan::Infinity:
      out = std::bit_cast<float>(scan.negative ? 0xFF800000u : 0x7F800000u);
      return {};
    case RealScan::NotANumber:
      out = std::bit_cast<float>(scan.negative ? 0xFFFFFFFFu : 0x7FFFFFFFu);
      return {};
    case RealScan::Invalid:
      return {kInvalidChar, scan.offset};
    case RealScan::ExponentRange:
      return {kRealRange, 0};
    case RealScan::Number:
      break;
  }
  return {convert_real(scan, out) ? kStored : kRealRange, 0};
}

void read_text(std::string_view field, std::span<char> item) {
  const std::size_t n = std::min(field.size(), item.size());
  std::copy_n(field.data(), n, item.data());  // an empty field may have no data at all
  std::fill(item.begin() + static_cast<std::ptrdiff_t>(n), item.end(), ' ');
}

}  // namespace recio
