/* The floor of a conversion: a small hand-written reader and writer of the same lines (C-style
 * C++: the project builds C++ only), for bench/whole_run to time stackgen against (and
 * tests/bench/floor_test.cpp to compare byte for byte).
 *
 *   layer_floor FILE.ctl    -> the output file the control file names, the same bytes as
 *                              `stackgen FILE.ctl` writes for it (for the control files the bench and
 *                              the test generate: every entry where the program reads it, no
 *                              diagnostics, no repeat counts or slashes in the free-form entries)
 *
 * It does what a programmer would write by hand for this one job, in the style of C: the files read in 64 KiB
 * reads, each layer record's four fields scanned where they lie (columns 68-77, 79-88, 90-99,
 * 101-110) into a float by one pass over their characters, each layer line's five fields placed
 * directly into a 64 KiB output buffer, written out when full; the output written beside its name,
 * synced and renamed over it, as stackgen replaces its output ("NAME.floor-1.tmp"). The few other
 * lines of the output use snprintf (their cost is not the layers').
 *
 *   layer    "    1  material 1   ...   0.0    41.303     0.7855      2.055      91.01"
 *   written  "    1  4.1303E+01  7.8550E-01  2.0550E+00  9.1010E+01" CR LF
 *
 * A field's value: its digits as one integer m and the decimal exponent q that places them (implied
 * decimals d when the field has no point), m exact in double (below 2^53), then m * 10^q rounded to
 * double (10^|q| <= 10^22 is exact, one rounding) and that to float. E11.4 under 1P: the decimal
 * exponent e of |x| (10^e <= |x| < 10^(e+1)) from a table of powers, the five digits as the nearest
 * integer to |x| * 10^(4-e) (one rounding in double, halves up), 100000 becoming 10000 with e + 1.
 * These differ from a correctly rounded conversion only for values within double error of a
 * midpoint, which the generated models' values (at most five significant digits) never are.
 */
#include <fcntl.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kChunk = 64 * 1024, kMaxLine = 4096 };

static void die(const char* what, const char* name) {
  fprintf(stderr, "layer_floor: %s: %s\n", what, name);
  exit(1);
}

/* ---- Reading lines in 64 KiB reads ------------------------------------------------------------- */

typedef struct {
  int fd;
  const char* name;
  char buf[kChunk + kMaxLine];
  size_t at, end;
  bool eof;
} Reader;

static void reader_open(Reader* r, const char* name) {
  r->fd = open(name, O_RDONLY);
  if (r->fd < 0) die("cannot open", name);
  r->name = name;
  r->at = r->end = 0;
  r->eof = false;
}

/* The next line without its LF (and a CR before it); its length in *n; NULL at the end of the file. */
static const char* next_line(Reader* r, size_t* n) {
  for (;;) {
    const char* lf = (const char*)memchr(r->buf + r->at, '\n', r->end - r->at);
    if (lf != NULL || (r->eof && r->at < r->end)) {
      const char* line = r->buf + r->at;
      size_t len = lf != NULL ? (size_t)(lf - line) : r->end - r->at;
      r->at += len + (lf != NULL);
      if (len > 0 && line[len - 1] == '\r') --len;
      *n = len;
      return line;
    }
    if (r->eof) return NULL;
    memmove(r->buf, r->buf + r->at, r->end - r->at);
    r->end -= r->at;
    r->at = 0;
    if (r->end >= kMaxLine) die("line too long", r->name);
    const ssize_t got = read(r->fd, r->buf + r->end, kChunk);
    if (got < 0) die("cannot read", r->name);
    if (got == 0) r->eof = true;
    r->end += (size_t)got;
  }
}

static const char* must_line(Reader* r, size_t* n) {
  const char* line = next_line(r, n);
  if (line == NULL) die("end of file", r->name);
  return line;
}

/* ---- Fields ------------------------------------------------------------------------------------- */

static const double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/* The real field line[col, col + w) (cut by the line's end), d implied decimals: blanks, a sign,
 * digits with a point, an exponent letter with a sign and digits (what the models hold). */
static float real_field(const char* line, size_t n, size_t col, size_t w, int d) {
  const char* p = line + (col < n ? col : n);
  const char* const end = line + (col + w < n ? col + w : n);
  while (p < end && *p == ' ') ++p;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  uint64_t m = 0;
  int q = 0;
  unsigned c;
  for (; p < end && (c = (unsigned)(*p - '0')) <= 9; ++p) m = m * 10 + c;
  if (p < end && *p == '.') {
    const char* const first = ++p;
    for (; p < end && (c = (unsigned)(*p - '0')) <= 9; ++p) m = m * 10 + c;
    q = (int)(first - p);
  } else {
    q = -d;
  }
  if (p < end && (*p == 'E' || *p == 'e')) {
    ++p;
    bool eneg = false;
    if (p < end && (*p == '-' || *p == '+')) eneg = *p++ == '-';
    int e = 0;
    for (; p < end && (c = (unsigned)(*p - '0')) <= 9; ++p) e = e * 10 + (int)c;
    q += eneg ? -e : e;
  }
  /* At most 10 digits in a field of 10: m is exact. */
  double v = (double)m;
  if (q > 0) {
    v = q <= 22 ? v * kPow10[q] : v * pow(10, q);
  } else if (q < 0) {
    v = -q <= 22 ? v / kPow10[-q] : v / pow(10, -q);
  }
  return (float)(negative ? -v : v);
}

static int int_field(const char* line, size_t n, size_t col, size_t w) {
  int v = 0, negative = 0;
  for (size_t k = col; k < col + w && k < n; ++k) {
    if (line[k] == '-') negative = true;
    if ((unsigned)(line[k] - '0') <= 9) v = v * 10 + (line[k] - '0');
  }
  return negative ? -v : v;
}

/* ---- Writing ------------------------------------------------------------------------------------ */

typedef struct {
  int fd;
  const char* name;
  size_t used;
  char buf[kChunk + 256];
} Writer;

static void flush(Writer* o) {
  size_t off = 0;
  while (off < o->used) {
    const ssize_t put = write(o->fd, o->buf + off, o->used - off);
    if (put < 0) die("cannot write", o->name);
    off += (size_t)put;
  }
  o->used = 0;
}

static void put_line(Writer* o, const char* s, size_t n) {
  if (n > 250) n = 250;
  memcpy(o->buf + o->used, s, n);
  memcpy(o->buf + o->used + n, "\r\n", 2);
  o->used += n + 2;
  if (o->used >= kChunk) flush(o);
}

static void put_text(Writer* o, const char* s) { put_line(o, s, strlen(s)); }

/* 1P,E11.4 of x at out: " d.ddddE+ee", the sign in the first position. */
static const double kPow10Signed[] = {
    1e-45, 1e-44, 1e-43, 1e-42, 1e-41, 1e-40, 1e-39, 1e-38, 1e-37, 1e-36, 1e-35, 1e-34, 1e-33, 1e-32, 1e-31,
    1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24, 1e-23, 1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16,
    1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,
    1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,
    1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22,  1e23,  1e24,  1e25,  1e26,  1e27,  1e28,  1e29,
    1e30,  1e31,  1e32,  1e33,  1e34,  1e35,  1e36,  1e37,  1e38,  1e39};
#define POW10(e) kPow10Signed[(e) + 45]

static const char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

static void e11_4(char* out, float x) {
  uint32_t bits;
  memcpy(&bits, &x, 4);
  const uint32_t magnitude = bits & 0x7FFFFFFFu;
  if (magnitude == 0) {
    memcpy(out, " 0.0000E+00", 11);
    return;
  }
  if (magnitude >= 0x7F800000u) {
    memcpy(out, magnitude > 0x7F800000u ? "NaN        " : bits >> 31 ? "-Inf       " : "Inf        ", 11);
    return;
  }
  const double v = fabs((double)x);
  /* 2^b2 <= v < 2^(b2 + 1) for a normal value, so e is floor(b2 log10 2) or one more (1233 / 4096
   * is log10 2 to four digits, exact enough for |b2| <= 149); a subnormal may need more steps. */
  const int b2 = (int)(magnitude >> 23) - 127;
  int e = (b2 * 1233) >> 12;
  if (e < -45) e = -45;
  while (e < 38 && v >= POW10(e + 1)) ++e;
  while (e > -45 && v < POW10(e)) --e;
  const int s = 4 - e;
  // s lies between -34 and 49 (e between -45 and 38): 10^|s| beyond 10^22 (not exact) in the table of
  // all the powers, for magnitudes above 10^26 or below 10^-18 that no model holds.
  const double scaled = s < -22   ? v / POW10(-s)
                        : s < 0   ? v / kPow10[-s]
                        : s <= 22 ? v * kPow10[s]
                                  : v * kPow10[22] * POW10(s - 22);
  uint32_t digits = (uint32_t)(scaled + 0.5);
  if (digits >= 100000) {
    digits = 10000;
    ++e;
  }
  const uint32_t rest = digits % 10000;
  out[0] = bits >> 31 ? '-' : ' ';
  out[1] = (char)('0' + digits / 10000);
  out[2] = '.';
  memcpy(out + 3, kTwoDigits + 2 * (rest / 100), 2);
  memcpy(out + 5, kTwoDigits + 2 * (rest % 100), 2);
  out[7] = 'E';
  out[8] = e < 0 ? '-' : '+';
  memcpy(out + 9, kTwoDigits + 2 * (e < 0 ? -e : e), 2);
}

/* One layer line: (1X, I4, 1P, 4(1X, E11.4)). */
static void put_layer(Writer* o, int layer, const float* v) {
  char* p = o->buf + o->used;
  p[0] = ' ';
  p[1] = layer >= 1000 ? (char)('0' + layer / 1000) : ' ';
  p[2] = layer >= 100 ? (char)('0' + layer / 100 % 10) : ' ';
  p[3] = layer >= 10 ? (char)('0' + layer / 10 % 10) : ' ';
  p[4] = (char)('0' + layer % 10);
  for (int k = 0; k < 4; ++k) {
    p[5 + 12 * k] = ' ';
    e11_4(p + 6 + 12 * k, v[k]);
  }
  p[53] = '\r';
  p[54] = '\n';
  o->used += 55;
  if (o->used >= kChunk) flush(o);
}

/* ---- The control file --------------------------------------------------------------------------- */

/* A text read into `width` characters with its blanks before and after taken away. */
static size_t trimmed(const char* line, size_t n, size_t width, char* to) {
  if (n > width) n = width;
  size_t first = 0;
  while (first < n && line[first] == ' ') ++first;
  while (n > first && line[n - 1] == ' ') --n;
  memcpy(to, line + first, n - first);
  to[n - first] = '\0';
  return n - first;
}

/* A comment block: its first line whatever it holds, then every line that begins with ! or |; the
 * entry line after it is returned. Each comment line goes to `copy` (when not NULL) as 80 columns. */
static const char* comment_block(Reader* r, Writer* copy, size_t* n) {
  bool first = true;
  for (;;) {
    const char* line = must_line(r, n);
    if (!first && (*n == 0 || (line[0] != '!' && line[0] != '|'))) return line;
    first = false;
    if (copy != NULL) {
      char padded[80];
      size_t k = *n < 80 ? *n : 80;
      memcpy(padded, line, k);
      memset(padded + k, ' ', 80 - k);
      put_line(copy, padded, 80);
    }
  }
}

/* The free-form values of a line: blanks, tabs and commas between them. */
static double free_value(const char** p) {
  while (**p == ' ' || **p == '\t' || **p == ',') ++*p;
  char* end;
  const double v = strtod(*p, &end);
  *p = end;
  return v;
}

static Reader control_reader, model_reader;
static Writer out;

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: layer_floor FILE.ctl\n");
    return 2;
  }
  Reader* c = &control_reader;
  reader_open(c, argv[1]);
  size_t n;
  const char* line = comment_block(c, NULL, &n);
  char model_name[61], output_name[61], text[81], tmp_name[80];
  trimmed(line, n, 60, model_name);
  line = comment_block(c, NULL, &n);
  trimmed(line, n, 60, output_name);

  /* The output: written beside its name, with the older file's owner and mode. */
  struct stat st;
  const bool existed = stat(output_name, &st) == 0;
  snprintf(tmp_name, sizeof tmp_name, "%s.floor-1.tmp", output_name);
  out.name = tmp_name;
  out.fd = open(tmp_name, O_RDWR | O_CREAT | O_EXCL, 0666);
  if (out.fd < 0) die("cannot create", tmp_name);
  if (existed && (fchown(out.fd, st.st_uid, st.st_gid) != 0 || fchmod(out.fd, st.st_mode & 07777) != 0))
    die("cannot set the owner and mode of", tmp_name);

  for (int title = 0; title < 2; ++title) {
    line = comment_block(c, &out, &n);
    put_line(&out, text, trimmed(line, n, 80, text));
  }
  char buf[80];
  line = comment_block(c, &out, &n);
  char entry[kMaxLine + 1];
  memcpy(entry, line, n);
  entry[n] = '\0';
  const char* p = entry;
  const int pair1_integer = (int)free_value(&p);
  const float pair1_real = (float)free_value(&p);
  snprintf(buf, sizeof buf, " %5d %8.2f", pair1_integer, pair1_real);
  put_text(&out, buf);
  line = comment_block(c, &out, &n);
  memcpy(entry, line, n);
  entry[n] = '\0';
  p = entry;
  snprintf(buf, sizeof buf, " %7.2f", (float)free_value(&p));
  put_text(&out, buf);
  line = comment_block(c, &out, &n);
  int layer_index = int_field(line, n, 1, 5);
  const float third_override = real_field(line, n, 7, 6, 2);
  line = comment_block(c, NULL, &n);
  memcpy(entry, line, n);
  entry[n] = '\0';
  p = entry;
  float damping_override = (float)free_value(&p);
  if (damping_override > 1.0f) damping_override = 1.0f / damping_override;
  close(c->fd);

  /* The model: record 2 the halfspace and the third value, record 5 the count, layers from 7. */
  Reader* m = &model_reader;
  reader_open(m, model_name);
  must_line(m, &n);
  line = must_line(m, &n);
  const float halfspace_vs = real_field(line, n, 22, 10, 3);
  const float halfspace_density = real_field(line, n, 33, 10, 3);
  float third = real_field(line, n, 80, 6, 1);
  must_line(m, &n);
  must_line(m, &n);
  line = must_line(m, &n);
  const int count = int_field(line, n, 33, 4);
  must_line(m, &n);
  if (layer_index > count + 1) layer_index = count + 1;
  if (third_override > 0.0f) third = third_override;
  snprintf(buf, sizeof buf, " %5d %6.2f", layer_index, third);
  put_text(&out, buf);
  put_text(&out, "!Information from the model:");
  put_text(&out, "!  Nlayers above the actual halfspace:");
  snprintf(buf, sizeof buf, " %4d", count);
  put_text(&out, buf);
  put_text(&out, "!  For each layer- thickness, Vs, density, 1/Q (if > 1.0, the program assumes");
  put_text(&out, "!  that the value represents Q; note that damping in percent = 100*0.5*1/Q):");
  for (int layer = 1; layer <= count; ++layer) {
    line = must_line(m, &n);
    float v[4];
    v[0] = real_field(line, n, 67, 10, 3);
    v[1] = real_field(line, n, 78, 10, 3);
    v[2] = real_field(line, n, 89, 10, 3);
    v[3] = real_field(line, n, 100, 10, 3);
    if (!(damping_override < 0.0f)) v[3] = damping_override;
    put_layer(&out, layer, v);
  }
  close(m->fd);
  put_text(&out, "!  Halfspace Vs and density (1/Q is automatically set to 0.0):");
  snprintf(buf, sizeof buf, " %5.2f %5.2f", halfspace_vs, halfspace_density);
  put_text(&out, buf);
  flush(&out);
  if (fsync(out.fd) != 0 || close(out.fd) != 0) die("cannot sync", tmp_name);
  if (rename(tmp_name, output_name) != 0) die("cannot rename to", output_name);
  return 0;
}
