// The table of every product plan of up to eight operations, as the build
// embeds it in the program (Product_Table::Bytes of a table built by
// adders), or empty where the build embeds none.
#ifndef SHIFTDIV_EMBEDDED_TABLE_H
#define SHIFTDIV_EMBEDDED_TABLE_H

#include <string_view>

namespace shiftdiv {

std::string_view Embedded_Product_Table();

}  // namespace shiftdiv

#endif  // SHIFTDIV_EMBEDDED_TABLE_H
