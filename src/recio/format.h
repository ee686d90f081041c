// Formats: a fixed list of edit descriptors, parsed from its letter notation when the
// program is compiled and walked one data descriptor at a time without allocating.
//
//   constexpr Format kLayerLine{"(1X, I4, 1P, 4(1X, E11.4))"};
//
// Descriptors: Iw, Fw.d, Ew.d, A (no width), nX, Tn, kP, $, a repeat count r before a data descriptor,
// and groups r( ... ). A malformed format does not compile.
//
// The compiler also lays out the fields of the format's first record (its first pass up to the closing
// parenthesis) once, so that a statement with no more items than that need not walk the format:
//
//   kLayerIn  (66X, 4(1X, E10.3))        -> fields E10.3 at columns 67, 78, 89, 100
//   kLayerOut (1X, I4, 1P, 4(1X, E11.4)) -> I4 at 1, then E11.4 (scale 1) at 6, 18, 30, 42
//   kPromptOut (A, $)                    -> A at 0, the record left open
//   kExplanation (A, 2X, 2A)             -> A at 0 only (the next column depends on the text)
#pragma once

#include <cstdint>

namespace recio {

enum class Op : std::uint8_t {
  A,       // text, as wide as the item
  I,       // integer, w
  F,       // fixed point, w.d
  E,       // scientific, w.d
  X,       // move n to the right (n in w)
  T,       // move to column n (n in w)
  P,       // scale factor k (k in w)
  Dollar,  // leave the output record open
  Open,    // group: rep is its count, link the index of its Close
  Close,   // end of group: link is the index of its Open
  End,     // the closing parenthesis of the whole format
};

constexpr bool is_data(Op op) { return op == Op::A || op == Op::I || op == Op::F || op == Op::E; }

struct Item {
  Op op = Op::End;
  std::int16_t rep = 1;  // repeat count of a data descriptor or group
  std::int16_t w = 0;
  std::int16_t d = 0;
  std::int16_t link = 0;
};

// One field of a format's first record as the walk hands it out: the data descriptor, the column it
// starts at (counted from 0), the scale factor in effect, and whether the control descriptors after
// it up to the next data descriptor (or the end) executed $.
// (32 bytes: the statements index the layout by the item's number.)
struct Slot {
  std::int16_t item = 0;      // the data descriptor's index in the format
  Op op = Op::End;            // the data descriptor's, w and d too
  bool dollar_after = false;  // what Walker::dollar() gives when the statement's items end here
  int w = 0;
  int d = 0;
  int column = 0;
  int scale = 0;
  int run = 1;  // E: this field and the E fields of the same w.d and scale factor right after it
  // The READ's short path (recio/real_scan.h: scan_short, for a field of 1 to kShortWidth characters
  // with the kShortWindow bytes before its end inside the record): this field and the fields right
  // after it that are E or F, at most kShortWidth wide and end at or after column kShortWindow, so
  // that what remains to check for each is its item's type and that the record reaches its end.
  static constexpr int kShortWidth = 16;
  static constexpr int kShortWindow = 32;
  int reals = 0;
  int end = 0;  // column + w: one past the field's last column
};
static_assert(sizeof(Slot) == 32);

class Format {
 public:
  static constexpr int kMaxItems = 32;
  static constexpr int kMaxDepth = 4;

  // Parses at compile time; any error makes the constant evaluation fail.
  consteval explicit Format(const char* text) {
    Parser p{text, this};
    p.skip_blanks();
    p.expect('(');
    p.list(0);
    p.expect(')');
    p.skip_blanks();
    if (*p.s != '\0') fail("text after the closing parenthesis");
    add(Item{Op::End});
    bool any_data = false;
    for (int i = 0; i < count_; ++i) any_data = any_data || is_data(items_[i].op);
    if (!any_data) fail("a format needs at least one data descriptor");
    // The walk reverts to the last top-level group (or the start): without a data descriptor from
    // there to the end it would go round the end of the format forever.
    for (int i = 0; i < count_; i = items_[i].op == Op::Open ? items_[i].link + 1 : i + 1) {
      if (items_[i].op == Op::Open) reversion_ = i;
    }
    bool data_after = false;
    for (int i = reversion_; i < count_; ++i) data_after = data_after || is_data(items_[i].op);
    if (!data_after) fail("no data descriptor from the reversion point on");
    lay_out();
  }

  constexpr const Item& operator[](int i) const { return items_[i]; }
  constexpr int size() const { return count_; }  // including the End item
  // Where the walk goes on when items remain at the end of the format: the Open of the last
  // top-level group, or the first item when there is none.
  constexpr int reversion() const { return reversion_; }

  // The fields of the first record, laid out by the compiler: a statement with at most
  // `slot_count()` items finds field k at `slot(k)`, exactly where the walk would put it. The layout
  // stops after an A field (the column after it depends on the text item), after the 16th field,
  // and at the closing parenthesis. `ordered()`: each field starts at or after the end of the one
  // before (no T moves back over a field), the record then being the fields and the blanks between.
  static constexpr int kMaxSlots = 16;
  constexpr int slot_count() const { return slot_count_; }
  constexpr const Slot& slot(int k) const { return slots_[k]; }
  constexpr bool ordered() const { return ordered_; }

 private:
  consteval void lay_out();  // after the walk (below), which it runs

  static void fail(const char*) {}  // not constexpr: calling it stops compilation

  constexpr void add(Item it) {
    if (count_ == kMaxItems) fail("too many descriptors");
    items_[count_++] = it;
  }

  struct Parser {
    const char* s;
    Format* f;

    constexpr void skip_blanks() {
      while (*s == ' ') ++s;
    }
    constexpr void expect(char c) {
      skip_blanks();
      if (*s != c) fail("unexpected character");
      ++s;
    }
    constexpr bool digit() const { return *s >= '0' && *s <= '9'; }
    constexpr int number() {
      skip_blanks();
      if (!digit()) fail("number expected");
      int n = 0;
      while (digit()) {
        n = n * 10 + (*s++ - '0');
        if (n > 9999) fail("number too large");
      }
      return n;
    }
    constexpr void list(int depth) {
      for (;;) {
        item(depth);
        skip_blanks();
        if (*s != ',') return;
        ++s;
      }
    }
    constexpr void item(int depth) {
      skip_blanks();
      int n = -1;
      if (*s == '-' || *s == '+') {  // only a scale factor may be signed
        bool neg = *s == '-';
        ++s;
        n = number();
        skip_blanks();
        if (*s != 'P') fail("sign without a scale factor");
        ++s;
        f->add(Item{Op::P, 1, static_cast<std::int16_t>(neg ? -n : n)});
        return;
      }
      if (digit()) n = number();
      skip_blanks();
      char c = *s++;
      std::int16_t rep = static_cast<std::int16_t>(n < 0 ? 1 : n);
      if (n == 0 && c != 'P') fail("zero repeat count");  // 0P is the scale factor 0
      switch (c) {
        case 'A':
          f->add(Item{Op::A, rep});
          return;
        case 'I': {
          int w = number();
          if (w < 1) fail("zero width");
          f->add(Item{Op::I, rep, static_cast<std::int16_t>(w)});
          return;
        }
        case 'F':
        case 'E': {
          int w = number();
          expect('.');
          int d = number();
          if (w < 1 || d >= w) fail("width must exceed decimals");
          f->add(Item{c == 'F' ? Op::F : Op::E, rep, static_cast<std::int16_t>(w),
                      static_cast<std::int16_t>(d)});
          return;
        }
        case 'X':
          if (n < 1) fail("X needs a count");
          f->add(Item{Op::X, 1, static_cast<std::int16_t>(n)});
          return;
        case 'T': {
          if (n >= 0) fail("T takes its column after the letter");
          int col = number();
          if (col < 1) fail("column counts from 1");
          f->add(Item{Op::T, 1, static_cast<std::int16_t>(col)});
          return;
        }
        case 'P':
          if (n < 0) fail("P needs a scale factor");
          f->add(Item{Op::P, 1, static_cast<std::int16_t>(n)});
          return;
        case '$':
          if (n >= 0) fail("$ takes no count");
          f->add(Item{Op::Dollar});
          return;
        case '(': {
          if (depth + 1 >= kMaxDepth) fail("groups nested too deeply");
          int open = f->count_;
          f->add(Item{Op::Open, rep});
          list(depth + 1);
          expect(')');
          int close = f->count_;
          f->add(Item{Op::Close, 1, 0, 0, static_cast<std::int16_t>(open)});
          f->items_[open].link = static_cast<std::int16_t>(close);
          return;
        }
        default:
          fail("unknown descriptor");
      }
    }
  };

  Item items_[kMaxItems] = {};
  int count_ = 0;
  int reversion_ = 0;
  Slot slots_[kMaxSlots] = {};
  int slot_count_ = 0;
  bool ordered_ = true;
};

// The walk of one statement through its format. It executes every control descriptor it passes
// (positions, the scale factor, $), hands the statement one data descriptor per item, and owns the
// column position: each field it hands out starts at the current column and moves it by the field's
// width.
//
//   Walker w(kLayerIn);      // (66X, 4(1X, E10.3))
//   w.next() -> E10.3 at column 67 (counted from 0), then 78, 89, 100
class Walker {
 public:
  struct Field {
    const Item* data;  // the data descriptor
    int column;        // where the field starts, counted from 0
    int width;         // the descriptor's w, or for A the width the statement gave
    bool new_record;   // the format's end was passed: the statement goes on in a new record
  };

  constexpr explicit Walker(const Format& f) : f_(f) {}

  // The next data descriptor for the next item. An A descriptor has no width of its own: the field is
  // `a_width` wide (the text item's length, as the statement decides).
  constexpr Field next(int a_width = 0) {
    bool new_record = false;
    for (;;) {
      const Item& it = f_[i_];
      if (is_data(it.op)) {
        if (rep_left_ == 0) rep_left_ = it.rep;
        if (--rep_left_ == 0) ++i_;
        const int width = it.op == Op::A ? a_width : it.w;
        const Field field{&it, pos_, width, new_record};
        pos_ += width;
        return field;
      }
      if (it.op == Op::End) {
        // Items remain at the end of the format: the record ends and the walk goes on at the
        // reversion point. The part of the format from there on holds a data descriptor (the
        // parser insists), so this loop always returns.
        new_record = true;
        pos_ = 0;
        depth_ = 0;
        i_ = f_.reversion();
        continue;
      }
      control(it);
    }
  }

  // No items are left: the control descriptors up to the next data descriptor or the end still run.
  constexpr void finish() {
    for (;;) {
      const Item& it = f_[i_];
      if (is_data(it.op) || it.op == Op::End) return;
      control(it);
    }
  }

  constexpr int scale() const { return scale_; }     // 0 at the start of every statement
  constexpr bool dollar() const { return dollar_; }  // the record is to be left open

 private:
  constexpr void control(const Item& it) {
    switch (it.op) {
      case Op::X:
        pos_ += it.w;
        break;
      case Op::T:
        pos_ = it.w - 1;
        break;
      case Op::P:
        scale_ = it.w;
        break;
      case Op::Dollar:
        dollar_ = true;
        break;
      case Op::Open:
        groups_[depth_++] = Group{i_, it.rep};
        break;
      case Op::Close: {
        Group& g = groups_[depth_ - 1];
        if (--g.left > 0) {
          i_ = g.open + 1;
          return;
        }
        --depth_;
        break;
      }
      default:
        break;
    }
    ++i_;
  }

  struct Group {
    int open;
    int left;
  };

  const Format& f_;
  int i_ = 0;
  int rep_left_ = 0;
  int depth_ = 0;
  int pos_ = 0;
  int scale_ = 0;
  bool dollar_ = false;
  Group groups_[Format::kMaxDepth] = {};
};

// The walk run once by the compiler over the first record: each slot as next() hands it out, and
// what finish() would leave of $ if the items ended there.
consteval void Format::lay_out() {
  Walker walk(*this);
  int end = 0;  // the end of the field before
  while (slot_count_ < kMaxSlots) {
    const Walker::Field f = walk.next(0);
    if (f.new_record) break;
    Walker rest = walk;
    rest.finish();
    slots_[slot_count_++] = Slot{static_cast<std::int16_t>(f.data - items_),
                                 f.data->op,
                                 rest.dollar(),
                                 f.data->w,
                                 f.data->d,
                                 f.column,
                                 walk.scale()};
    if (f.column < end) ordered_ = false;
    end = f.column + f.width;
    if (f.data->op == Op::A) break;
  }
  for (int k = slot_count_ - 2; k >= 0; --k) {
    const Item& a = items_[slots_[k].item];
    const Item& b = items_[slots_[k + 1].item];
    if (a.op == Op::E && b.op == Op::E && a.w == b.w && a.d == b.d && slots_[k].scale == slots_[k + 1].scale)
      slots_[k].run = slots_[k + 1].run + 1;
  }
  for (int k = slot_count_ - 1; k >= 0; --k) {
    Slot& s = slots_[k];
    s.end = s.column + s.w;
    const bool short_real =
        (s.op == Op::E || s.op == Op::F) && s.w <= Slot::kShortWidth && s.end >= Slot::kShortWindow;
    s.reals = !short_real ? 0 : k + 1 < slot_count_ ? slots_[k + 1].reals + 1 : 1;
  }
}

}  // namespace recio
