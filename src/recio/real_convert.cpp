#include "recio/real_convert.h"

namespace recio {

bool convert_real(const RealScan& scan, float& out) {
  // Step 1: trailing zero digits are removed; i digits remain (1 to 10: the scan kept at least one
  // significant digit, and the first is never 0).
  int i = scan.count;
  while (i > 1 && scan.digits[i - 1] == 0) --i;

  // Step 2: N formed exactly as an integer, below 10^10 (the double steps follow in convert_digits).
  std::int64_t n = 0;
  for (int k = 0; k < i; ++k) n = n * 10 + scan.digits[k];
  return convert_digits(n, i, scan.b, scan.negative, out);
}

}  // namespace recio
