// Aligned text tables.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::terminal {

// Column widths only grow, so a table printed twice stays aligned with what
// it printed before. Every cell is followed by three spaces; the last column
// is not filled.
class Table {
 public:
  Table(std::ostream& writer, std::vector<std::string> headers);

  // Adds one row; a cell holding line feeds spreads over several rows.
  void Add(std::vector<std::string> cells);
  // As above, copying the cells.
  void Add(std::span<const std::string_view> cells);
  void Add(std::initializer_list<std::string_view> cells) { Add(std::span(cells.begin(), cells.size())); }
  // Writes the header (on the first call only) and the rows added since.
  void Print();

 private:
  // A cell's display width is measured once, as its row arrives.
  struct Cell {
    std::string text;
    std::size_t width;
  };
  void Store(std::vector<std::string> cells);
  void Write(std::string& out, std::size_t column, std::string_view text, std::size_t width) const;

  std::ostream& writer_;
  std::vector<std::string> headers_;
  std::vector<std::size_t> headerWidths_;
  bool headerPrinted_ = false;
  // The widest cell of each column so far, headers included.
  std::vector<std::size_t> columnWidths_;
  std::vector<std::vector<Cell>> rows_;
};

}  // namespace sdk::terminal
