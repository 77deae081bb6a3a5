#include "core/product/product_table.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>

#include "core/product/embedded_table.h"
#include "core/product/node_set.h"

namespace shiftdiv {

namespace {

// Every value of an enumerated program stays below this: twice the largest
// constant, the bound Find_Shift_Add_Plan puts on a 16-bit constant.
constexpr std::uint32_t Value_Bound = 2 * Product_Table::Size;

std::vector<std::uint32_t> Limits() {
  std::vector<std::uint32_t> limit(Product_Table::Size, 0);
  for (std::uint32_t c = 1; c < Product_Table::Size; ++c)
    limit[c] = static_cast<std::uint32_t>(product::Limit_For(c));
  return limit;
}

}  // namespace

// Every program of exactly `level` nodes after x, each node a left shift of
// a value that is not itself a shift, or the sum or difference of two
// values, all distinct and below Value_Bound. Programs are generated in the
// searches' canonical order (two consecutive nodes that do not depend on
// each other appear in increasing order of value), and only those in which
// every node but the last is used by a later one: a program with an unused
// node has a cheaper one that makes the same value. The last node's value
// is recorded when its program beats the entry and keeps below c's bound.
class Program_Enumerator {
 public:
  // by_adders: the entries by adders are kept as well.
  explicit Program_Enumerator(bool by_adders = false)
      : by_adders_(by_adders), entries_(Product_Table::Size),
        adder_entries_(by_adders ? Product_Table::Size : 0),
        order_(Product_Table::Size, 0), adder_order_(by_adders ? Product_Table::Size : 0, 0),
        limit_(Limits()), present_(Value_Bound / 64, 0) {}

  // The programs of `level` nodes whose second node is the branch-th
  // allowed one (every program when branch is negative), recorded as task
  // `task`: among equal entries the one of the lowest task stands.
  void Run(int level, int branch, std::uint32_t task) {
    level_ = level;
    wanted_ = branch;
    branch_ = 0;
    task_ = task;
    size_ = 1;
    nodes_[0] = Node{Op::Input, 0, 0, 0, 1};
    uses_[0] = 0;
    top_[0] = 1;
    adders_[0] = 0;
    Mark(1, true);
    Visit(level);
    Mark(1, false);
  }

  // How many second nodes programs of `level` nodes can have.
  int Branches(int level) {
    Run(level, std::numeric_limits<int>::max(), 0);
    return branch_;
  }

  // Whether this enumerator's entry for c beats other's: fewest
  // operations, then fewest adders, or the other way round.
  bool Beats(const Program_Enumerator& other, std::uint32_t c,
             Product_Measure measure) const {
    if (measure == Product_Measure::Adders) {
      const Product_Table::Entry &a = adder_entries_[c], &b = other.adder_entries_[c];
      if (a.adders != b.adders) return a.adders < b.adders;
      if (a.ops != b.ops) return a.ops < b.ops;
      return adder_order_[c] < other.adder_order_[c];
    }
    const Product_Table::Entry &a = entries_[c], &b = other.entries_[c];
    if (a.ops != b.ops) return a.ops < b.ops;
    if (a.adders != b.adders) return a.adders < b.adders;
    return order_[c] < other.order_[c];
  }

  const Product_Table::Entry& Entry(std::uint32_t c, Product_Measure measure) const {
    return measure == Product_Measure::Adders ? adder_entries_[c] : entries_[c];
  }

 private:
  struct Node {
    Op op;
    std::uint8_t a, b, shift;
    std::uint32_t value;
  };

  bool Present(std::uint32_t v) const { return (present_[v / 64] >> (v % 64)) & 1; }
  void Mark(std::uint32_t v, bool on) {
    const std::uint64_t bit = std::uint64_t{1} << (v % 64);
    present_[v / 64] = on ? present_[v / 64] | bit : present_[v / 64] & ~bit;
  }

  // The nodes so far that no later node uses yet (x aside), into unused.
  int Unused(int* unused) const {
    int count = 0;
    for (int i = 1; i < size_; ++i)
      if (uses_[i] == 0) unused[count++] = i;
    return count;
  }

  void Visit(int left) {
    int unused[Product_Table::Enumerated + 2];
    const int open = Unused(unused);
    if (left == 1) {
      Finish(unused, open);
      return;
    }
    for (int a = 0; a < size_; ++a) {
      const std::uint32_t va = nodes_[a].value;
      if (nodes_[a].op != Op::Shl)
        for (int k = 1; (va << k) < Value_Bound; ++k) Try(Op::Shl, a, 0, k, va << k, left, open);
      for (int b = a + 1; b < size_; ++b)
        Sum_And_Difference(a, b, [&](Op op, int u, int v, std::uint32_t value) {
          Try(op, u, v, 0, value, left, open);
        });
    }
  }

  // a + b and the positive one of a - b and b - a, each as
  // make(op, first operand, second operand, value).
  template <typename Make>
  void Sum_And_Difference(int a, int b, Make make) const {
    const std::uint32_t va = nodes_[a].value, vb = nodes_[b].value;
    make(Op::Add, a, b, va + vb);
    if (va > vb)
      make(Op::Sub, a, b, va - vb);
    else
      make(Op::Sub, b, a, vb - va);
  }

  // One more node, when it keeps the program canonical and the nodes left
  // after it can still use every unused one (each consumes at most one
  // more than it leaves unused).
  void Try(Op op, int a, int b, int shift, std::uint32_t value, int left, int open) {
    if (value == 0 || value >= Value_Bound || Present(value)) return;
    const int last = size_ - 1;
    const bool uses_last = a == last || (op != Op::Shl && b == last);
    if (size_ > 1 && !uses_last && value < nodes_[last].value) return;
    const int consumed = (a > 0 && uses_[a] == 0) + (op != Op::Shl && b > 0 && uses_[b] == 0);
    if (open - consumed + 1 > left) return;
    if (size_ == 2 && wanted_ >= 0 && branch_++ != wanted_) return;
    nodes_[size_] = Node{op, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                         static_cast<std::uint8_t>(shift), value};
    uses_[size_] = 0;
    top_[size_] = std::max(top_[last], value);
    adders_[size_] = adders_[last] + (op != Op::Shl);
    ++uses_[a];
    if (op != Op::Shl) ++uses_[b];
    Mark(value, true);
    ++size_;
    Visit(left - 1);
    --size_;
    Mark(value, false);
    --uses_[a];
    if (op != Op::Shl) --uses_[b];
  }

  // The last node, which must use every node still unused: with one, any
  // shift of it or its sum or difference with any node; with two, their
  // sum or difference. Only x is there when the program is one node long.
  void Finish(const int* unused, int open) {
    if (open == 0) {
      for (int k = 1; (1u << k) < Value_Bound; ++k) Record(Op::Shl, 0, 0, k, 1u << k);
      return;
    }
    const auto record = [this](Op op, int a, int b, std::uint32_t value) {
      Record(op, a, b, 0, value);
    };
    const int w = unused[open - 1];
    if (open == 2) {
      Sum_And_Difference(unused[0], w, record);
      return;
    }
    const std::uint32_t vw = nodes_[w].value;
    if (nodes_[w].op != Op::Shl)
      for (int k = 1; (vw << k) < Value_Bound; ++k) Record(Op::Shl, w, 0, k, vw << k);
    for (int v = 0; v < size_; ++v)
      if (v != w) Sum_And_Difference(w, v, record);
  }

  // The program so far and this last node, in each entry of value it beats.
  void Record(Op op, int a, int b, int shift, std::uint32_t value) {
    if (value >= Product_Table::Size) return;
    if (std::max(top_[size_ - 1], value) >= limit_[value]) return;
    const int adders = adders_[size_ - 1] + (op != Op::Shl);
    Product_Table::Entry& entry = entries_[value];
    if (level_ < entry.ops || (level_ == entry.ops && adders < entry.adders)) {
      Store(entry, op, a, b, shift, adders);
      order_[value] = task_;
    }
    if (!by_adders_) return;
    Product_Table::Entry& adder_entry = adder_entries_[value];
    if (adders < adder_entry.adders ||
        (adders == adder_entry.adders && level_ < adder_entry.ops)) {
      Store(adder_entry, op, a, b, shift, adders);
      adder_order_[value] = task_;
    }
  }

  void Store(Product_Table::Entry& entry, Op op, int a, int b, int shift, int adders) const {
    entry.ops = static_cast<std::uint8_t>(level_);
    entry.adders = static_cast<std::uint8_t>(adders);
    for (int i = 1; i < size_; ++i)
      entry.nodes[i] = {static_cast<std::uint8_t>(nodes_[i].op), nodes_[i].a,
                        nodes_[i].b, nodes_[i].shift};
    entry.nodes[size_] = {static_cast<std::uint8_t>(op), static_cast<std::uint8_t>(a),
                          static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(shift)};
  }

  const bool by_adders_;
  std::vector<Product_Table::Entry> entries_;        // fewest operations first
  std::vector<Product_Table::Entry> adder_entries_;  // fewest adders first
  std::vector<std::uint32_t> order_, adder_order_;   // the task that made each
  const std::vector<std::uint32_t> limit_;
  std::vector<std::uint64_t> present_;  // one bit per value of the nodes
  int level_ = 0;
  int wanted_ = -1, branch_ = 0;
  std::uint32_t task_ = 0;
  int size_ = 0;
  Node nodes_[Product_Table::Enumerated + 1];
  int uses_[Product_Table::Enumerated + 1];
  std::uint32_t top_[Product_Table::Enumerated + 1];  // largest value so far
  int adders_[Product_Table::Enumerated + 1];
};

// Plans of one operation more than the enumeration covers, for the
// constants it proved need more: each plan of Enumerated - 1 or Enumerated
// operations with one more node on its value t: a shift of t, or the sum or
// difference of two of its values, one of them t, either of them shifted
// (the shift a node of its own unless the plan has that value).
class Step_Extender {
 public:
  explicit Step_Extender(std::vector<Product_Table::Entry>& entries)
      : entries_(entries), limit_(Limits()) {}

  void Run() {
    for (std::uint32_t c = 1; c < Product_Table::Size; ++c) {
      const int ops = entries_[c].ops;
      if (ops + 1 >= Product_Table::Enumerated && ops <= Product_Table::Enumerated)
        Extend(entries_[c]);
    }
  }

 private:
  using Packed_Node = Product_Table::Packed_Node;

  static Packed_Node Pack(Op op, int a, int b, int shift) {
    return Packed_Node{static_cast<std::uint8_t>(op), static_cast<std::uint8_t>(a),
                       static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(shift)};
  }

  void Extend(const Product_Table::Entry& base) {
    const int n = base.ops + 1;
    std::uint32_t value[Product_Table::Most_Nodes];
    std::uint32_t top = 1;
    value[0] = 1;
    for (int i = 1; i < n; ++i) {
      const Packed_Node& node = base.nodes[i];
      const auto op = static_cast<Op>(node.op);
      value[i] = op == Op::Shl   ? value[node.a] << node.shift
                 : op == Op::Add ? value[node.a] + value[node.b]
                                 : value[node.a] - value[node.b];
      top = std::max(top, value[i]);
    }
    for (int p = 0; p < n; ++p)
      for (int k = 0; (value[p] << k) < Value_Bound; ++k) {
        const std::uint32_t s = value[p] << k;
        int operand = p;  // the node holding s, or n for a new shift node
        if (k > 0) {
          operand = n;
          for (int i = 0; i < n; ++i)
            if (value[i] == s) operand = i;
        }
        const bool new_shift = operand == n;
        if (base.ops + new_shift + 1 > Product_Table::Enumerated + 1) continue;
        const Extension shift{new_shift, Pack(Op::Shl, p, 0, k), {}, std::max(top, s)};
        if (new_shift && p == n - 1) Record(base, shift, false, s);
        for (int q = 0; q < n; ++q) {
          if (q == operand || (p != n - 1 && q != n - 1)) continue;
          Extension sum = shift, difference = shift;
          sum.last = Pack(Op::Add, operand, q, 0);
          difference.last = s > value[q] ? Pack(Op::Sub, operand, q, 0)
                                         : Pack(Op::Sub, q, operand, 0);
          Record(base, sum, true, s + value[q]);
          Record(base, difference, true, s > value[q] ? s - value[q] : value[q] - s);
        }
      }
  }

  // What one extension adds to a base plan: perhaps a shift node, then
  // the last node (an adder, or that shift alone), and the largest value.
  struct Extension {
    bool new_shift;
    Packed_Node shift, last;
    std::uint32_t top;
  };

  void Record(const Product_Table::Entry& base, const Extension& e, bool adds,
              std::uint32_t c) {
    if (c == 0 || c >= Product_Table::Size) return;
    Product_Table::Entry& entry = entries_[c];
    if (entry.ops <= Product_Table::Enumerated || std::max(e.top, c) >= limit_[c]) return;
    const int ops = base.ops + e.new_shift + adds;
    const int adders = base.adders + adds;
    if (ops > entry.ops || (ops == entry.ops && adders >= entry.adders)) return;
    entry = base;
    entry.ops = static_cast<std::uint8_t>(ops);
    entry.adders = static_cast<std::uint8_t>(adders);
    int next = base.ops + 1;
    if (e.new_shift) entry.nodes[next++] = e.shift;
    if (adds) entry.nodes[next] = e.last;
  }

  std::vector<Product_Table::Entry>& entries_;
  const std::vector<std::uint32_t> limit_;
};

Product_Table::Product_Table(unsigned threads, bool by_adders)
    : entries_(Size), adder_entries_(by_adders ? Size : 0) {
  // Tasks by level and second node, handed out in order: each enumerator
  // keeps the first of equal entries, and the merge the lowest task, so the
  // table is the one a single enumeration in task order makes.
  struct Task {
    int level, branch;
  };
  std::vector<Task> tasks{{1, -1}, {2, -1}};
  {
    Program_Enumerator counter;
    for (int level = 3; level <= Enumerated; ++level)
      for (int b = 0, n = counter.Branches(level); b < n; ++b) tasks.push_back({level, b});
  }
  // Each thread keeps a whole table of its own: a few megabytes, and past
  // sixteen threads the tasks are too few to gain from more.
  if (threads == 0)
    threads = std::min(16u, std::max(1u, std::thread::hardware_concurrency()));
  std::vector<Program_Enumerator> workers(threads, Program_Enumerator(by_adders));
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> pool;
  for (Program_Enumerator& worker : workers)
    pool.emplace_back([&] {
      for (std::size_t i; (i = next++) < tasks.size();)
        worker.Run(tasks[i].level, tasks[i].branch, static_cast<std::uint32_t>(i));
    });
  for (std::thread& t : pool) t.join();
  for (const Product_Measure measure : {Product_Measure::Operations, Product_Measure::Adders}) {
    if (measure == Product_Measure::Adders && !by_adders) break;
    std::vector<Entry>& entries =
        measure == Product_Measure::Adders ? adder_entries_ : entries_;
    for (std::uint32_t c = 1; c < Size; ++c) {
      const Program_Enumerator* best = &workers[0];
      for (const Program_Enumerator& worker : workers)
        if (worker.Beats(*best, c, measure)) best = &worker;
      entries[c] = best->Entry(c, measure);
    }
    entries[1].ops = 0;
    entries[1].adders = 0;
  }
  Step_Extender(entries_).Run();
}

bool Product_Table::Needs_More(std::uint64_t c) const {
  return c > 0 && c < Size && entries_[c].ops > Enumerated;
}

namespace {

bool Fewer_Adders(const Shift_Add_Plan& a, const Shift_Add_Plan& b) {
  if (a.adders != b.adders) return a.adders < b.adders;
  return a.ops < b.ops;
}

}  // namespace

std::optional<Shift_Add_Plan> Product_Table::Plan(std::uint64_t c,
                                                  Product_Measure measure) const {
  if (c == 0 || c >= Size) return std::nullopt;
  if (measure == Product_Measure::Operations) return Unpack(entries_[c]);
  if (adder_entries_.empty()) return std::nullopt;
  // Any plan of A adders has a form with no more adders and no larger
  // values in which each adder is (f << i) +- g or f +- (g << i), f and g
  // x or earlier adders (a shift common to both operands moves to the
  // adder's uses), and c is the last adder, shifted once more when even:
  // at most 2A operations for an odd c, 2A + 1 for an even one. So the
  // enumeration saw a plan of the fewest adders whenever a plan of one
  // adder fewer than the best here would have fit in Enumerated operations,
  // and, among plans of as many adders, every one with fewer operations
  // than the best when that has at most Enumerated + 1.
  std::optional<Shift_Add_Plan> best = Unpack(adder_entries_[c]);
  auto offer = [&best](std::optional<Shift_Add_Plan> plan) {
    if (plan && (!best || Fewer_Adders(*plan, *best))) best = std::move(plan);
  };
  offer(Unpack(entries_[c]));
  // The odd part's plan shifted: one operation past the enumeration, and
  // within c's bound, which is the odd part's shifted.
  const int zeros = product::Trailing_Zeros(c);
  if (zeros > 0)
    if (std::optional<Shift_Add_Plan> odd = Unpack(adder_entries_[c >> zeros])) {
      const int last = static_cast<int>(odd->nodes.size()) - 1;
      odd->nodes.push_back(Shift_Add_Node{Op::Shl, last, 0, zeros, c});
      Count_Plan(*odd);
      offer(std::move(odd));
    }
  if (!best) return std::nullopt;
  const int fewer = best->adders - 1;
  best->proven = best->ops <= Enumerated + 1 &&
                 2 * fewer + (c % 2 == 0 ? 1 : 0) <= Enumerated;
  return best;
}

std::optional<Shift_Add_Plan> Product_Table::Unpack(const Entry& entry) {
  if (entry.ops == None) return std::nullopt;
  Shift_Add_Plan plan;
  plan.nodes.push_back(Shift_Add_Node{});
  for (int i = 1; i <= entry.ops; ++i) {
    const Packed_Node& packed = entry.nodes[i];
    Shift_Add_Node node{static_cast<Op>(packed.op), packed.a, packed.b, packed.shift, 0};
    const std::uint64_t a = plan.nodes[node.a].value, b = plan.nodes[node.b].value;
    node.value = node.op == Op::Shl ? a << node.shift : node.op == Op::Add ? a + b : a - b;
    if (node.op == Op::Shl) node.b = 0;
    plan.nodes.push_back(node);
  }
  Count_Plan(plan);
  plan.proven = true;
  return plan;
}


std::string Product_Table::Bytes() const {
  std::string bytes;
  bytes.reserve((entries_.size() + adder_entries_.size()) * Entry_Bytes);
  for (const std::vector<Entry>* table : {&entries_, &adder_entries_})
    for (const Entry& e : *table) {
      bytes += static_cast<char>(e.ops);
      bytes += static_cast<char>(e.adders);
      for (const Packed_Node& n : e.nodes)
        for (const std::uint8_t field : {n.op, n.a, n.b, n.shift})
          bytes += static_cast<char>(field);
    }
  return bytes;
}

std::optional<Product_Table> Product_Table::From_Bytes(std::string_view bytes) {
  const std::size_t one = Size * Entry_Bytes;
  if (bytes.size() != one && bytes.size() != 2 * one) return std::nullopt;
  std::vector<Entry> tables[2];
  for (std::size_t at = 0; at < bytes.size(); at += Entry_Bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[at + i]); };
    Entry e;
    e.ops = byte(0);
    e.adders = byte(1);
    for (std::size_t i = 0; i < e.nodes.size(); ++i)
      e.nodes[i] = {byte(2 + 4 * i), byte(3 + 4 * i), byte(4 + 4 * i), byte(5 + 4 * i)};
    tables[at / one].push_back(e);
  }
  return Product_Table(std::move(tables[0]), std::move(tables[1]));
}

const Product_Table& Shared_Product_Table(Product_Measure measure) {
  static const std::optional<Product_Table> embedded =
      Product_Table::From_Bytes(Embedded_Product_Table());
  if (embedded && (measure == Product_Measure::Operations || embedded->By_Adders()))
    return *embedded;
  if (measure == Product_Measure::Adders) {
    static const Product_Table by_adders(0, true);
    return by_adders;
  }
  static const Product_Table table;
  return table;
}

bool Table_Pays_Off(std::uint64_t first, std::uint64_t last) {
  const std::uint64_t low = std::max<std::uint64_t>(first, 1024);
  const std::uint64_t high = std::min<std::uint64_t>(last, Product_Table::Size - 1);
  return high >= low && high - low + 1 >= 256;
}

}  // namespace shiftdiv
