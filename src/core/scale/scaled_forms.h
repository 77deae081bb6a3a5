// The pieces the searches of scaled products share: the request, a
// candidate program, the product plans, and the statements every form is
// built from; and the searches of each form (shift_forms.cpp,
// division_forms.cpp), which Find_Scaled_Product runs in turn.
#ifndef SHIFTDIV_SCALE_SCALED_FORMS_H
#define SHIFTDIV_SCALE_SCALED_FORMS_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/product/shift_add_search.h"
#include "core/scale/plans_ahead.h"
#include "core/scale/scaled_product.h"

namespace shiftdiv {
namespace scaled {

// The products' multipliers stay within what the shift-and-add search
// takes, and shifts within what Proven_Addends settles.
constexpr Wide Most_Multiplier = Wide{1} << 32;
constexpr int Most_Shift = 60;
// Product searches of one constant part: each takes up to a tenth of a
// second for a 32-bit multiplier.
constexpr int Most_Searched = 32;

// The x of one sign, which one rounding rule covers.
struct Half {
  Wide first = 0;
  Wide last = 0;
  bool negative = false;
};

struct Request {
  const Scaled_Constant& c;
  Rounding rounding;
  int bits;
  bool is_signed;
  std::vector<Half> halves;
  Target target = Target::Generic;
};

struct Candidate {
  Program program;
  int cost = 0;  // on the target; the operations on the generic one
  int ops = 0;
  int adders = 0;
  Proof proof = Proof::Bound;
  Scaled_Product::Method method = Scaled_Product::Method::Shift;
  Fraction max_error;
};

bool Cheaper(const Candidate& a, const Candidate& b);
// Sets the candidate's operations, adders and cost on the target.
void Count(Candidate& c, Target target);

// x * m with the fewest operations, as --multiply finds it; one search
// per m.
class Plans {
 public:
  const Shift_Add_Plan& Of(std::uint64_t m) {
    auto found = plans_.find(m);
    if (found == plans_.end()) found = plans_.emplace(m, Product_Plan(m)).first;
    return found->second;
  }
  bool Has(std::uint64_t m) const { return plans_.count(m) != 0; }
  // m's plan, searched elsewhere as Of searches it.
  void Keep(std::uint64_t m, Shift_Add_Plan plan) {
    plans_.emplace(m, std::move(plan));
  }

 private:
  std::map<std::uint64_t, Shift_Add_Plan> plans_;
};

// An empty program over the request's x, in words of the given width.
Program Scaled_Program(const Request& r, int width);
// A constant node of v, as its pattern in the program's width.
std::int32_t Constant_Node(Statement& s, const Program& p, Wide v);
// Adds v to the last node of s: an addition, or the subtraction of -v.
void Add_Constant(Statement& s, const Program& p, Wide v);
// The statement `name` = x * m, from m's plan (a constant 0 for m = 0).
void Append_Product(Program& p, Plans& plans, Wide m, const char* name);
// c = (x >>> (width - 1)) & bias: bias for x < 0, 0 for x >= 0, as a
// statement of its own, named `name`; returns its index.
std::size_t Append_Sign_Bias(Program& p, Wide bias, const std::string& name = "c");
// Adds statement `statement`'s value to the last node of s.
void Add_Value(Statement& s, std::size_t statement);
// The least of 32 and 64 whose words hold [least, most] (as two's
// complement where signed), or 0.
int Word_For(Wide least, Wide most, bool is_signed);
// wanted, or wanted with n appended until no statement of p has the name.
std::string Free_Name(const Program& p, const std::string& wanted);
// The largest error of the exact rounding floor((x A + beta) / B), beta
// that of each half's rule.
std::optional<Fraction> Rounding_Error(const Request& r, Rounding rounding);

// The searches of each form; each replaces best with a cheaper candidate.
void Best_Shift_Forms(const Request& r, Plans& plans,
                      const Scaled_Constant& part, Wide whole,
                      std::optional<Candidate>& best);
void Best_Division_Form(const Request& r, Plans& plans,
                        std::optional<Candidate>& best);
void Best_Split_Form(const Request& r, Plans& plans,
                     std::optional<Candidate>& best);
void Best_Divided_Split_Form(const Request& r, Plans& plans,
                             std::optional<Candidate>& best);

}  // namespace scaled
}  // namespace shiftdiv

#endif  // SHIFTDIV_SCALE_SCALED_FORMS_H
