// For the program that writes the embedded table, and builds that embed
// none: the table is enumerated on first use.
#include "core/product/embedded_table.h"

namespace shiftdiv {

std::string_view Embedded_Product_Table() { return {}; }

}  // namespace shiftdiv
