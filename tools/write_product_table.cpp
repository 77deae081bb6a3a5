// Writes the C++ source that embeds the product table in the program: the
// table of every plan of up to eight operations, built by adders on every
// hardware thread, as one string literal of its bytes.
// Usage: shiftdiv_write_table OUTPUT.cpp
#include <cstdio>
#include <fstream>
#include <string>

#include "core/product/product_table.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  const std::string bytes = shiftdiv::Product_Table(0, true).Bytes();
  std::string text =
      "// Written by shiftdiv_write_table at build time: the product table's\n"
      "// bytes (Product_Table::Bytes).\n"
      "#include \"core/product/embedded_table.h\"\n\n"
      "namespace shiftdiv {\nnamespace {\n\nconst char Table[] =\n";
  static const char hex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 32 == 0) text += i == 0 ? "    \"" : "\"\n    \"";
    const auto b = static_cast<unsigned char>(bytes[i]);
    text += "\\x";
    text += hex[b >> 4];
    text += hex[b & 15];
  }
  text += "\";\n\n}  // namespace\n\n"
          "std::string_view Embedded_Product_Table() {\n"
          "  return {Table, sizeof Table - 1};\n}\n\n}  // namespace shiftdiv\n";
  std::ofstream out(argv[1], std::ios::binary);
  out << text;
  return out.good() ? 0 : 1;
}
