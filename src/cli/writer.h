// One writer per output format, each a thin layer over the arithmetic: it
// turns the results it is handed into text and never computes a fact itself.
#ifndef SHIFTDIV_WRITER_H
#define SHIFTDIV_WRITER_H

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "cli/options.h"
#include "core/error_analysis.h"
#include "core/exact/exact_division.h"
#include "core/product/constant_list.h"
#include "core/product/fir_filter.h"
#include "core/product/product_program.h"
#include "core/scale/scaled_product.h"

namespace shiftdiv {

class Writer {
 public:
  virtual ~Writer() = default;
  // Called once before the first result, with the kind of every result,
  // the target exact divisions are made for, and whether x is signed.
  virtual void Begin(std::ostream& out, Request_Kind kind, Target target,
                     bool is_signed) = 0;
  virtual void Write(std::ostream& out, const Sum_Analysis& sum) = 0;
  virtual void Write(std::ostream& out, const Exact_Division& division) = 0;
  virtual void Write(std::ostream& out, const Multiplication& product) = 0;
  virtual void Write(std::ostream& out, const Scaled_Product& product) = 0;
  virtual void Write(std::ostream& out, const Product_List& list) = 0;
  virtual void Write(std::ostream& out, const Fir_Filter& filter) = 0;
  // Called once after the last result, for a format that closes its file.
  virtual void End(std::ostream&) {}
};

// "bound", "exhaustive", "run-ends" or "tables": the proof as JSON and CSV
// name it.
inline const char* Proof_Name(Proof proof) {
  return proof == Proof::Bound        ? "bound"
         : proof == Proof::Exhaustive ? "exhaustive"
         : proof == Proof::Run_Ends   ? "run-ends"
                                      : "tables";
}

std::unique_ptr<Writer> Make_Text_Writer();
struct Hardware;
// A filter's latency in JSON is that of the hardware it describes.
std::unique_ptr<Writer> Make_Json_Writer(const Hardware& hardware);
std::unique_ptr<Writer> Make_Csv_Writer();
std::unique_ptr<Writer> Make_C_Writer();
std::unique_ptr<Writer> Make_Dot_Writer();
// What the hardware writers add around the arithmetic: register stages
// (0 for a combinational block) and a valid bit that travels with x.
struct Hardware {
  int stages = 0;
  bool valid = false;
  bool reset = false;  // a synchronous rst clears the valid bits
  // --clock: a division made for a fabric takes the fewest stages whose
  // every stage fits it (Stages_Of), in place of `stages`.
  std::optional<double> clock_mhz;
  // Anything but the plain combinational block.
  bool Clocked() const { return stages > 0 || valid; }
};

// "Pipelined: 2 register stages, a latency of 2 clock cycles; a new x may
// come every cycle.", for the comment above pipelined hardware.
std::string Latency_Text(const Hardware& hardware);

// "Each rising edge of clk takes a sample; y is the output for the sample
// taken 2 edges before (latency 2). The delay line starts at 0.", for
// the comment above a filter's hardware.
std::string Filter_Timing_Text(const Hardware& hardware);

std::unique_ptr<Writer> Make_Verilog_Writer(const Hardware& hardware = {});
std::unique_ptr<Writer> Make_Vhdl_Writer(const Hardware& hardware = {});

std::unique_ptr<Writer> Make_Writer(Format format, const Hardware& hardware = {});

}  // namespace shiftdiv

#endif  // SHIFTDIV_WRITER_H
